#include "platform/text_file.h"
#include <algorithm>

#include <gtest/gtest.h>

#include "test_support.h"

using namespace ledgerlift;
using namespace std::string_literals;

TEST(SplitLines, LineEnds)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // clang-format off
    const Case cases[] = {
        {"",                {}},
        {"a",               {"a"}},
        {"a\n",             {"a"}},
        {"a\nb",            {"a", "b"}},
        {"a\r\nb\r\n",      {"a", "b"}},
        {"a\rb\rc",         {"a", "b", "c"}},
        {"a\r\rb",          {"a", "", "b"}},
        {"\n",              {""}},
        {"\n\n",            {"", ""}},
        {"a\r\n\r\nb",      {"a", "", "b"}},
        {"a\n\rb",          {"a", "", "b"}},
        {"x\r",             {"x"}},
        {"0123456789abcdef\r\n0123456789\r\r0123456789abcdefg\n",
                            {"0123456789abcdef", "0123456789", "", "0123456789abcdefg"}},
        {"\r\n0123456\n01234567", {"", "0123456", "01234567"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto lines = SplitLines(c.text);
        ASSERT_EQ(lines.size(), c.lines.size()) << testing::PrintToString(c.text);
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], c.lines[i]) << testing::PrintToString(c.text);
        // One line at a time, forwards and backwards, the same lines.
        std::vector<std::string> forwards, backwards;
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < c.text.size();) {
            starts.push_back(at);
            forwards.emplace_back(NextLine(c.text, at));
        }
        EXPECT_EQ(forwards, c.lines) << testing::PrintToString(c.text);
        for (std::size_t at = starts.empty() ? 0 : starts.back(); at > 0;) {
            backwards.insert(backwards.begin(), std::string(PreviousLine(c.text, at)));
            EXPECT_TRUE(std::find(starts.begin(), starts.end(), at) != starts.end()) << testing::PrintToString(c.text);
        }
        if (!c.lines.empty())
            backwards.push_back(c.lines.back());
        EXPECT_EQ(backwards, c.lines) << testing::PrintToString(c.text);
    }
}

TEST(DecodeText, ByteOrderMarksAndFallback)
{
    struct Case {
        std::string bytes;
        std::string text;
        TextEncoding encoding;
    };
    // clang-format off
    const Case cases[] = {
        {"plain"s,                         "plain",               TextEncoding::Utf8},
        {"caf\xC3\xA9"s,                   "caf\xC3\xA9",         TextEncoding::Utf8},
        {"\xEF\xBB\xBF" "abc"s,            "abc",                 TextEncoding::Utf8Bom},
        {"caf\xE9 \x80 \x96"s,             "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x93", TextEncoding::Windows1252},
        {"\xFF\xFE" "a\0\xE9\0"s,          "a\xC3\xA9",           TextEncoding::Utf16LE},
        {"\xFE\xFF" "\0a\x04\x10"s,        "a\xD0\x90",           TextEncoding::Utf16BE},
        {"\xFF\xFE" "a\0b"s,               "a",                   TextEncoding::Utf16LE},  // odd byte dropped
        {"\xFF\xFE" "\x3D\xD8\x00\xDE"s,   "\xF0\x9F\x98\x80",    TextEncoding::Utf16LE},  // surrogate pair
        {"\xFF\xFE" "\x3D\xD8" "a\0"s,     "\xEF\xBF\xBD" "a",    TextEncoding::Utf16LE},  // lone surrogate
        {"\xC0\xAF"s,                      "\xC3\x80\xC2\xAF",    TextEncoding::Windows1252},  // overlong UTF-8
        {"\xED\xA0\x80"s,                  "\xC3\xAD\xC2\xA0\xE2\x82\xAC", TextEncoding::Windows1252},  // encoded surrogate
        // One stray byte garbles nothing else: per sequence, not per file.
        {"\xEF\xBB\xBF" "M\xC3\xBCller \xFF"s, "M\xC3\xBCller \xEF\xBF\xBD", TextEncoding::Utf8Bom},
        {"\xC3\xA9 \xFF \xE2\x82\xAC \xFC"s,  "\xC3\xA9 \xC3\xBF \xE2\x82\xAC \xC3\xBC", TextEncoding::Windows1252},
        {"\xE2\x82"s,                      "\xC3\xA2\xE2\x80\x9A",  TextEncoding::Windows1252},  // cut-off sequence
        // U+0000 is never part of a text.
        {"To\0Share"s,                     "ToShare",              TextEncoding::Utf8},
        {"\xFF\xFE" "a\0\0\0b\0"s,          "ab",                   TextEncoding::Utf16LE},
    };
    // clang-format on
    for (const auto& c : cases) {
        TextEncoding enc{};
        EXPECT_EQ(DecodeText(c.bytes, &enc), c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(enc, c.encoding) << testing::PrintToString(c.bytes);
    }
}

TEST(ReadFileBytes, ReadsAndReportsFailure)
{
    test::TempDir dir;
    test::WriteAll(dir / "a.txt", std::string("one\r\ntwo\0three", 14));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes((dir / "a.txt").string(), bytes));
    EXPECT_EQ(bytes.size(), 14u);
    const TextDocument doc = MakeTextDocument(bytes);
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines[1], "twothree"); // U+0000 is dropped

    std::string error;
    EXPECT_FALSE(ReadFileBytes((dir / "missing.txt").string(), bytes, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ReadFileBytes(dir.path().string(), bytes, &error)); // a folder
}

TEST(ReadTextDocument, SameTextAndLinesAsDecodingTheBytes)
{
    // Kept as read (UTF-8, with or without a byte-order mark), decoded (the
    // others), and a file larger than one large page.
    std::string big;
    while (big.size() < (std::size_t(5) << 20))
        big += "<NAME>Caf\xC3\xA9\r\n<MEMO>x\n";
    // Large files are also read in two halves at once: a stray byte or a
    // U+0000 in the second half still decides how the whole is read.
    const std::vector<std::string> files = {"", "a\r\nb\rc\n",
        "\xEF\xBB\xBF"
        "M\xC3\xBCller\nx"s,
        "\xFF\xFE"
        "a\0\n\0"s,
        "\xC3\xA9 \xFF\n"s, "To\0Share\n"s, big, big + "\xE9\n", big + "To\0Share\n"s};
    test::TempDir dir;
    for (const std::string& bytes : files) {
        test::WriteAll(dir / "f.txt", bytes);
        const TextDocument decoded = MakeTextDocument(bytes);
        for (const bool twoThreads : {false, true}) {
            TextDocument read;
            ASSERT_TRUE(ReadTextDocument(
                (dir / "f.txt").string(), read, nullptr, true, [&](std::size_t) { return twoThreads; }));
            const std::string shown = testing::PrintToString(bytes.substr(0, 40)) + (twoThreads ? " (halves)" : "");
            // Compared whole: a difference in megabytes is not printed.
            EXPECT_TRUE(read.Text() == decoded.text) << shown;
            EXPECT_TRUE(read.lines == decoded.lines) << shown;
            EXPECT_EQ(read.encoding, decoded.encoding) << shown;
            EXPECT_TRUE(read.TakeText() == decoded.text) << shown;
        }
    }
    // One document read again and again takes each file into the buffer of
    // the file before when it fits: shorter files after longer ones, and
    // files kept as read after decoded ones and the other way round.
    TextDocument reused;
    std::vector<std::string> order(files.rbegin(), files.rend());
    order.insert(order.end(), files.begin(), files.end());
    for (const std::string& bytes : order) {
        test::WriteAll(dir / "f.txt", bytes);
        ASSERT_TRUE(ReadTextDocument((dir / "f.txt").string(), reused));
        const TextDocument decoded = MakeTextDocument(bytes);
        EXPECT_TRUE(reused.Text() == decoded.text) << testing::PrintToString(bytes.substr(0, 40));
        EXPECT_TRUE(reused.lines == decoded.lines) << testing::PrintToString(bytes.substr(0, 40));
    }

    std::string error;
    TextDocument missing;
    EXPECT_FALSE(ReadTextDocument((dir / "missing.txt").string(), missing, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ReadTextDocument(dir.path().string(), missing, &error)); // a folder
}

TEST(SplitLinesJoiningFrom, JoinsTheLinesFromTheChosenOneAsTheirPartsWhateverTheLineEnds)
{
    // A line with "<D>" starts the join, one with "!" gives up first.
    auto choose = [](std::string_view line) {
        return line.find("<D>") != std::string_view::npos ? 1 : (line.find('!') != std::string_view::npos ? -1 : 0);
    };
    struct Case {
        std::string text;
        bool joined;
        std::vector<std::string> lines;
    };
    // From the chosen line on, every line gives its part without the blanks
    // and controls at its ends, as a reader of trimmed lines reads them; the
    // lines before it stay as they are.
    // clang-format off
    const std::vector<Case> cases = {
        {"head\r\n<D>a\r\nb\rc\nd\r\n",                 true,  {"head", "<D>abcd"}},
        {"<D>\n\n\r\r\nx",                              true,  {"<D>x"}},
        {"a\r\rb\n<D>",                                  true,  {"a", "", "b", "<D>"}},
        {" head \n <D> x \n\t\tAB\r\n\t\tCD \r\n  \n e f\n", true,  {" head ", "<D> xABCDe f"}},
        {"<D>\r a\r\tb \r\x01" "c",                      true,  {"<D>abc"}},
        {"a\n!\n<D>b\n",                                 false, {}},
        {"no data\n",                                    false, {}},
    };
    // clang-format on
    // Joined in two halves, the two lines hold the one line's text, cut
    // between two printable characters.
    auto whole = [](const std::vector<std::string_view>& lines) {
        std::string text;
        for (const std::string_view line : lines)
            text += line;
        return text;
    };
    for (const Case& c : cases) {
        TextDocument document = MakeTextDocument(c.text);
        EXPECT_EQ(SplitLinesJoiningFrom(document, choose), c.joined) << testing::PrintToString(c.text);
        EXPECT_EQ(std::vector<std::string>(document.lines.begin(), document.lines.end()), c.lines)
            << testing::PrintToString(c.text);
        TextDocument halves = MakeTextDocument(c.text);
        EXPECT_EQ(SplitLinesJoiningFrom(halves, choose, true), c.joined) << testing::PrintToString(c.text);
        EXPECT_EQ(whole(halves.lines), whole(document.lines)) << testing::PrintToString(c.text);
    }
    TextDocument halves = MakeTextDocument("head\n<D> ab\r\ncd \r\n e\nfgh\n");
    ASSERT_TRUE(SplitLinesJoiningFrom(halves, choose, true));
    EXPECT_EQ(std::vector<std::string>(halves.lines.begin(), halves.lines.end()),
        (std::vector<std::string>{"head", "<D> abcdef", "gh"}));
}

TEST(SplitLines, OneHugeLineWithLoneCarriageReturns)
{
    // Old Mac line ends in a large file stay linear and keep every line.
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "<X>1\r";
    EXPECT_EQ(SplitLines(text).size(), 200000u);
}
