// A system whose started programs are only written down, for tests of what
// opens a file, a folder or a page.
#pragma once

#include <string>
#include <vector>

#include "online/shell_open.h"

namespace ledgerlift::test {

class RecordingSystem : public SystemServices {
public:
    bool startProcess(const std::vector<std::string>& argv) override
    {
        started.push_back(argv);
        return true;
    }
    std::vector<std::vector<std::string>> started; // the argument vectors, in order
};

} // namespace ledgerlift::test
