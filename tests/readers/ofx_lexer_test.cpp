// The OFX lexer reads the trimmed lines of a file as one text with nothing
// between the lines; values and literals may run over line ends.
#include "readers/ofx_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ledgerlift::ofx;

TEST(OfxLineStream, JoinsTrimmedLinesWithNothingBetween)
{
    struct Case {
        const char* name;
        std::vector<std::string_view> lines;
        std::size_t startOffset; // into the first line
        std::string_view open, close; // the value runs from after open to close
        std::string stream; // the whole stream, read char by char
        std::string value;
        bool joined; // the value had to be copied from several lines
    };
    // clang-format off
    const Case cases[] = {
        {"value to the end of its line", {"<A>x  ", "<B>"}, 0, "<A>", "<B>", "<A>x<B>", "x", false},
        {"value over two lines", {"  <A>one  ", "  two<B>"}, 0, "<A>", "<B>", "<A>onetwo<B>", "onetwo", true},
        {"blank lines between", {"<A>", "", "   ", "val", "<B>"}, 0, "<A>", "<B>", "<A>val<B>", "val", false},
        {"three pieces", {"<A>a", "b", "c<B>"}, 0, "<A>", "<B>", "<A>abc<B>", "abc", true},
        {"the stream starts after an offset", {"junk<OFX> <A>v<B>"}, 9, "<A>", "<B>", "<A>v<B>", "v", false},
        {"a literal over line ends", {"<![CD", "ATA[x]", "]>"}, 0, "<![CDATA[", "]]>", "<![CDATA[x]]>", "x", false},
        {"a near miss of the closing literal", {"<A>x]]", "y]]>"}, 0, "<A>", "]]>", "<A>x]]y]]>", "x]]y", true},
        {"nothing before the end", {"<A>tail"}, 0, "<A>", "<Z>", "<A>tail", "tail", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStream stream(c.lines, 0, c.startOffset);
        std::string all;
        std::string scratch;
        bool joined = false;
        for (LineStream::Pos p = stream.begin(); !stream.atEnd(p); p = stream.next(p))
            all += stream.slice(p, stream.next(p), scratch, joined);
        EXPECT_EQ(all, c.stream);

        const LineStream::Pos at = stream.find(c.open, stream.begin());
        LineStream::Pos from;
        ASSERT_TRUE(stream.startsWith(at, c.open, from));
        const LineStream::Pos to = stream.find(c.close, from);
        EXPECT_EQ(std::string(stream.slice(from, to, scratch, joined)), c.value);
        EXPECT_EQ(joined, c.joined);
        EXPECT_FALSE(stream.startsWith(from, "<NOT-THERE>", from));
    }
}

TEST(OfxTagTable, BoundariesOfTransactions)
{
    struct Case {
        std::string_view tag;
        Tag id;
        bool starts, ends;
    };
    const Case cases[] = {
        {"<STMTTRN>", Tag::StmtTrn, true, false},
        {"</STMTTRN>", Tag::Other, false, true},
        {"<BUYSTOCK>", Tag::Other, true, false},
        {"</SELLMF>", Tag::Other, false, true},
        {"<INCOME>", Tag::Other, true, false},
        {"<INCOMETYPE>", Tag::Other, false, false},
        {"<BALAMT>", Tag::BalAmt, false, false},
        {"<TR>", Tag::Other, true, false}, // any part of an aggregate's name
        {"<UNKNOWNTAG>", Tag::Other, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag));
        const TagInfo info = tagTable().classify(c.tag);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(info.starts, c.starts);
        EXPECT_EQ(info.ends, c.ends);
    }
}
