// Report templates: a small declarative description of one report, kept as
// JSON in the program's resources (":/report/<name>") and read here.
//
//   page        size in millimetres (width, height) and margins (left, top,
//               right, bottom); the origin of every band is the top-left margin
//   font        the family every text uses ("Arial" is drawn with a
//               metric-compatible family when Arial itself is absent)
//   dataSource  the name by which texts refer to the report table
//   bands       in any order, at most one of each kind:
//                 reportTitle   once, at the top of the first page
//                 pageHeader    at the top of every page
//                 columnHeader  once, before the first record
//                 data          once per record; grows with its growing text
//                 footer        once, after the last record
//                 pageFooter    at the bottom of every page
//               each with a height and its texts
//   texts       a box (left, top, width, height, in mm from the band's corner)
//               holding a text with placeholders in braces:
//                 {frDB.payee}        a field of the current record
//                 {DATE}              today, in the locale's short date form
//                 {PAGE} {PAGES}      this page's number and the page count
//                 {COUNT}             the number of records
//                 {SUM frDB.inflow}   a field's sum over all records
//               and its look: size (character height in pixels at 96 dpi),
//               bold, align (left, right, center), frameTop (a line along the
//               box's top edge), grow (the box, and its band, grow to the
//               wrapped text's height; otherwise the text is clipped to the
//               box), hideZero (a zero value is written as nothing), format:
//                 "date"   with "pattern" in the date output pattern language
//                 "money"  two decimals with the locale's thousands separator
//                 (none)   numbers in their shortest form, texts as they are
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledgerlift {

enum class BandKind { ReportTitle, PageHeader, ColumnHeader, Data, Footer, PageFooter };
enum class TextAlign { Left, Right, Center };
enum class ValueFormat { Plain, Date, Money };

struct TemplateText {
    std::string text;
    double left = 0, top = 0, width = 0, height = 0; // millimetres
    double sizePixels = 11;
    bool bold = false;
    TextAlign align = TextAlign::Left;
    bool grow = false;
    bool frameTop = false;
    bool hideZero = false;
    ValueFormat format = ValueFormat::Plain;
    std::string pattern; // for ValueFormat::Date
};

struct TemplateBand {
    BandKind kind = BandKind::Data;
    double height = 0; // millimetres
    std::vector<TemplateText> texts;
};

struct ReportTemplate {
    std::string name;
    double pageWidth = 0, pageHeight = 0; // millimetres
    double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    std::string fontFamily;
    std::string dataSource;
    std::vector<TemplateBand> bands;

    // The band of that kind, or null.
    const TemplateBand* Band(BandKind kind) const;

    // Throws LedgerliftError("The report template cannot be read") for text
    // that is not a template.
    static ReportTemplate Parse(std::string_view json);
    // The template stored as the program's resource of that name; throws
    // LedgerliftError("The report template was not found") when there is none.
    static ReportTemplate FromResource(const std::string& resourceName);
};

} // namespace ledgerlift
