/*
 * Shows a failed save as one error message and returns false with or without a sink, so callers
 * can return the call itself.
 */
#include "export/save_failure.h"

#include "platform/error.h"
#include "workspace/captions.h"

namespace ledgerlift {

bool ReportCannotSave(IMessageSink* messages, const std::string& path, const std::string& reason)
{
    if (messages)
        messages->ShowMessage(WorkspaceMessages().CannotSave, WithReason(path, reason), MessageIcon::Error);
    return false;
}

} // namespace ledgerlift
