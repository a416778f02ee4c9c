// Writes a large generated statement to a file, for benchmarks of the whole
// program:  make_statement sgml|xml|xml1|investment|qif COUNT OUTPUT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qif_generator.h"
#include "statement_generator.h"

int main(int argc, char** argv)
{
    using namespace ledgerlift::bench;
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_statement sgml|xml|xml1|investment|qif COUNT OUTPUT\n");
        return 2;
    }
    const std::string form = argv[1];
    // Text that is no number counts as 0, which gives a file with its fixed parts but no
    // transactions.
    const std::size_t count = std::strtoull(argv[2], nullptr, 10);
    std::string text;
    if (form == "sgml")
        text = GenerateStatement(StatementForm::Sgml, count);
    else if (form == "xml")
        text = GenerateStatement(StatementForm::Xml, count);
    else if (form == "xml1")
        text = GenerateStatement(StatementForm::XmlOneLine, count);
    else if (form == "investment")
        text = GenerateStatement(StatementForm::Investment, count);
    else if (form == "qif")
        text = GenerateQif(QifGeneratorOptions{count, 1, 20000});
    else {
        std::fprintf(stderr, "unknown form: %s\n", form.c_str());
        return 2;
    }
    // Binary mode keeps the generated line ends as they are. The file is opened only after the
    // form is known, so a wrong form leaves an existing file untouched.
    std::FILE* out = std::fopen(argv[3], "wb");
    // The result of fclose counts too, since buffered bytes may fail to reach the file only then.
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
