#include "report/report_renderer.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "model/format_patterns.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/locale_facts.h"

namespace ledgerlift {

namespace {

const char* const kCannotSave = "Cannot save to this file";
const char* const kUnreadable = "The report template cannot be read";

// Texts keep a small distance from their box's edges: 2 pixels across and 1
// down at 96 pixels per inch.
constexpr double kGapXmm = 2 * 25.4 / 96;
constexpr double kGapYmm = 1 * 25.4 / 96;
constexpr double kLineWidthMm = 25.4 / 96;

// The faces the program carries (in its resources), for a system with no font
// that draws the report: a container or a minimal server may have none at all,
// and Qt then paints a box for every character.
const char* const kCarriedFamily = "Liberation Sans";
const char* const kCarriedFaces[] = {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"};

// Characters that show something; spaces, marks and format characters are
// drawn with their neighbours or not at all, and no font need have them.
bool isVisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned: return false;
    default: return true;
    }
}

// The first visible character of text that neither the font nor any font Qt
// falls back to has, or 0 when there is none.
char32_t firstMissing(const QFontMetricsF& metrics, QStringView text)
{
    for (const char32_t c : text.toUcs4())
        if (isVisible(c) && !metrics.inFontUcs4(c))
            return c;
    return 0;
}

[[noreturn]] void cannotDraw(char32_t c)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    const QString character = QString::fromUcs4(&c, 1);
    throw LedgerliftError(ErrorKind::CannotSave, kCannotSave,
        c == 0 ? std::string("no font to draw the text with")
               : "no font has the character \"" + character.toStdString() + "\" (" + code + ")");
}

// The family the report is drawn with: the template's, or where that is
// missing one with the same metrics (so that every text keeps its intended
// width), or DejaVu Sans; the first installed one that draws sample (the
// template's own texts). When none does, the faces the program carries are
// added to the application's fonts. Throws when even those cannot draw it.
QString fontFamily(const std::string& requested, const QString& sample)
{
    QStringList candidates;
    if (requested == "Arial")
        candidates = {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Arimo")};
    else
        candidates = {QString::fromStdString(requested)};
    candidates << QStringLiteral("DejaVu Sans") << QString::fromLatin1(kCarriedFamily);
    char32_t missing = 0;
    for (int round = 0; round < 2; ++round) {
        const QStringList installed = QFontDatabase::families();
        for (const QString& family : candidates) {
            if (!installed.contains(family, Qt::CaseInsensitive))
                continue;
            missing = firstMissing(QFontMetricsF(QFont(family)), sample);
            if (missing == 0)
                return family;
        }
        if (round == 0 && !installed.contains(QString::fromLatin1(kCarriedFamily), Qt::CaseInsensitive))
            for (const char* face : kCarriedFaces)
                QFontDatabase::addApplicationFont(QString::fromLatin1(face));
    }
    cannotDraw(missing);
}

// The texts a template shows whatever the records hold: its words and the
// characters of numbers and dates.
QString templateSample(const ReportTemplate& report)
{
    QString sample = QStringLiteral("0123456789-+/.,:");
    sample += QString::fromStdString(CurrentLocale().decimalSeparator + CurrentLocale().thousandSeparator);
    for (const TemplateBand& band : report.bands) {
        for (const TemplateText& text : band.texts) {
            bool inField = false;
            for (const QChar c : QString::fromStdString(text.text)) {
                if (c == QLatin1Char('{') || c == QLatin1Char('}'))
                    inField = c == QLatin1Char('{');
                else if (!inField)
                    sample += c;
            }
        }
    }
    return sample;
}

// A number in its shortest form, as a plain sum shows: up to 15 significant
// digits, no thousands separator.
std::string shortestNumber(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    if (text == "-0")
        text = "0";
    const std::size_t point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, CurrentLocale().decimalSeparator);
    return text;
}

bool allZeros(std::string_view text)
{
    return !text.empty() && text.find_first_not_of('0') == std::string_view::npos;
}

struct Segment {
    enum class Kind { Literal, Field, Date, Page, Pages, Count, Sum };
    Kind kind = Kind::Literal;
    QString literal;
    int field = -1;
};

struct CompiledText {
    const TemplateText* source = nullptr;
    std::vector<Segment> segments;
    QFont font;
    std::optional<QFontMetricsF> metrics;
    double ascent = 0;
    double lineHeight = 0;
    // Advances of the Latin-1 characters, so that most texts are measured
    // without shaping them a second time; negative where unknown.
    std::array<float, 256> advances{};
    std::optional<DatePattern> date;
    bool hasField = false;
};

struct CompiledBand {
    const TemplateBand* source = nullptr;
    std::vector<CompiledText> texts;
    int growing = -1; // the text that grows, if any
};

std::vector<Segment> parseSegments(const std::string& text, const std::string& dataSource)
{
    std::vector<Segment> segments;
    const QString all = QString::fromStdString(text);
    qsizetype pos = 0;
    auto fieldOf = [&](QStringView name) {
        const QString prefix = QString::fromStdString(dataSource) + QLatin1Char('.');
        if (!name.startsWith(prefix))
            throw LedgerliftError(kUnreadable);
        const int field = TReportDataset::FieldIndex(name.mid(prefix.size()).toString().toStdString());
        if (field < 0)
            throw LedgerliftError(kUnreadable);
        return field;
    };
    while (pos < all.size()) {
        const qsizetype open = all.indexOf(QLatin1Char('{'), pos);
        if (open != pos) {
            const qsizetype end = open < 0 ? all.size() : open;
            Segment literal;
            literal.literal = all.mid(pos, end - pos);
            // A line break inside a text is a line of its own in the layout.
            literal.literal.replace(QLatin1Char('\n'), QChar::LineSeparator);
            segments.push_back(std::move(literal));
            pos = end;
            continue;
        }
        const qsizetype close = all.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            throw LedgerliftError(kUnreadable);
        const QStringView name = QStringView(all).mid(open + 1, close - open - 1).trimmed();
        Segment segment;
        if (name == QLatin1String("DATE")) {
            segment.kind = Segment::Kind::Date;
        } else if (name == QLatin1String("PAGE")) {
            segment.kind = Segment::Kind::Page;
        } else if (name == QLatin1String("PAGES")) {
            segment.kind = Segment::Kind::Pages;
        } else if (name == QLatin1String("COUNT")) {
            segment.kind = Segment::Kind::Count;
        } else if (name.startsWith(QLatin1String("SUM "))) {
            segment.kind = Segment::Kind::Sum;
            segment.field = fieldOf(name.mid(4).trimmed());
            if (TReportDataset::IsText(segment.field))
                throw LedgerliftError(kUnreadable);
        } else {
            segment.kind = Segment::Kind::Field;
            segment.field = fieldOf(name);
        }
        segments.push_back(std::move(segment));
        pos = close + 1;
    }
    return segments;
}

} // namespace

struct ReportRenderer::Impl {
    const ReportTemplate& report;
    const TReportDataset& dataset;
    const QPaintDevice& device;
    DateValue today;
    MissingCharacters missing;
    double scale; // device pixels per millimetre
    QString family;
    NumberPattern money = NumberPattern::Compile(",0.00");
    NumberSeparators separators = NumberSeparators::FromLocale();
    QString todayText;
    double sums[TReportDataset::kFieldCount] = {};

    std::optional<CompiledBand> title, pageHeader, columnHeader, data, footer, pageFooter;

    std::vector<float> heights; // each record's data band, millimetres
    int pages = 0;
    bool laidOut = false;
    const ReportProgress* progress = nullptr;

    // Laying out takes about a third of the time of painting.
    static constexpr double kLayoutShare = 0.25;
    static constexpr std::size_t kProgressEvery = 256;

    void tell(double done) const
    {
        if (progress && progress->onProgress && !progress->onProgress(done))
            throw ReportCancelled();
    }

    Impl(const ReportTemplate& r, const TReportDataset& d, const QPaintDevice& dev, DateValue t, MissingCharacters m)
        : report(r), dataset(d), device(dev), today(t), missing(m), scale(dev.logicalDpiY() / 25.4),
          family(fontFamily(r.fontFamily, templateSample(r)))
    {
        try {
            todayText = QString::fromStdString(FormatDate(CurrentLocale().shortDateFormat, today));
        } catch (const LedgerliftError&) {
            todayText = QString::fromStdString(FormatDate("yyyy-mm-dd", today));
        }
        title = compile(BandKind::ReportTitle);
        pageHeader = compile(BandKind::PageHeader);
        columnHeader = compile(BandKind::ColumnHeader);
        data = compile(BandKind::Data);
        footer = compile(BandKind::Footer);
        pageFooter = compile(BandKind::PageFooter);
        for (std::size_t i = 0; i < dataset.RecordCount(); ++i)
            for (int f = 0; f < TReportDataset::payee; ++f)
                if (const double value = dataset.Number(i, f); !std::isnan(value))
                    sums[f] += value;
    }

    std::optional<CompiledBand> compile(BandKind kind)
    {
        const TemplateBand* band = report.Band(kind);
        if (!band)
            return std::nullopt;
        CompiledBand compiled;
        compiled.source = band;
        for (const TemplateText& text : band->texts) {
            CompiledText c;
            c.source = &text;
            c.segments = parseSegments(text.text, report.dataSource);
            for (const Segment& s : c.segments)
                c.hasField = c.hasField || s.kind == Segment::Kind::Field;
            c.font = QFont(family);
            c.font.setPointSizeF(text.sizePixels * 72.0 / 96.0);
            c.font.setBold(text.bold);
            c.font.setHintingPreference(QFont::PreferNoHinting);
            c.metrics.emplace(c.font, &device);
            c.ascent = c.metrics->ascent();
            c.lineHeight = c.metrics->ascent() + c.metrics->descent();
            c.advances.fill(-1);
            for (char16_t ch = 0x20; ch < 0x100; ++ch)
                if ((ch < 0x7F || ch >= 0xA0) && (!isVisible(ch) || c.metrics->inFontUcs4(ch)))
                    c.advances[ch] = static_cast<float>(c.metrics->horizontalAdvance(QChar(ch)));
            if (text.format == ValueFormat::Date)
                c.date = DatePattern::Compile(text.pattern);
            if (text.grow) {
                if (compiled.growing >= 0)
                    throw LedgerliftError(kUnreadable);
                compiled.growing = static_cast<int>(compiled.texts.size());
            }
            compiled.texts.push_back(std::move(c));
        }
        return compiled;
    }

    double px(double mm) const { return mm * scale; }

    QString number(const CompiledText& text, double value, bool isDate) const
    {
        // No value (a balance the statement does not give) shows nothing.
        if (std::isnan(value))
            return {};
        if (text.source->hideZero && value == 0)
            return {};
        if (isDate || text.date) {
            // A record without a date shows none rather than 30 December 1899.
            if (value == 0)
                return {};
            const DatePattern& pattern = text.date ? *text.date : DatePattern::Compile("yyyy-mm-dd");
            return QString::fromStdString(pattern.Format(value));
        }
        if (text.source->format == ValueFormat::Money)
            return QString::fromStdString(money.Format(value, separators));
        return QString::fromStdString(shortestNumber(value));
    }

    static QString oneLine(std::string_view text, bool keepBreaks)
    {
        QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        for (QChar& c : result)
            if (c.unicode() < 0x20)
                c = keepBreaks && c == QLatin1Char('\n') ? QChar(QChar::LineSeparator) : QChar(u' ');
        return result;
    }

    QString compose(const CompiledText& text, std::size_t record, int page) const
    {
        QString result;
        for (const Segment& s : text.segments) {
            switch (s.kind) {
            case Segment::Kind::Literal: result += s.literal; break;
            case Segment::Kind::Date: result += todayText; break;
            case Segment::Kind::Page: result += QString::number(page); break;
            case Segment::Kind::Pages: result += QString::number(pages); break;
            case Segment::Kind::Count: result += QString::number(static_cast<qulonglong>(dataset.RecordCount())); break;
            case Segment::Kind::Sum: result += number(text, sums[s.field], false); break;
            case Segment::Kind::Field:
                if (record >= dataset.RecordCount())
                    break;
                if (TReportDataset::IsText(s.field)) {
                    const std::string_view value = dataset.Text(record, s.field);
                    if (!(text.source->hideZero && allZeros(value)))
                        result += oneLine(value, text.source->grow);
                } else {
                    result += number(text, dataset.Number(record, s.field),
                        TReportDataset::Fields()[s.field].type == ReportFieldType::Date);
                }
                break;
            }
        }
        return result;
    }

    // A text's width from the advance table, or -1 when it holds a character
    // beyond it. Kerning is left out; callers leave room for it.
    static double quickWidth(const CompiledText& text, QStringView value)
    {
        double width = 0;
        for (const QChar c : value) {
            if (c.unicode() >= 0x100 || text.advances[c.unicode()] < 0)
                return -1;
            width += text.advances[c.unicode()];
        }
        return width;
    }

    // Refused, a text is drawn only when each of its characters can be: a box
    // in the place of one would lose it from the page without a word. The
    // characters of the advance table are known to be drawable.
    void requireDrawable(const CompiledText& text, QStringView value) const
    {
        if (missing != MissingCharacters::Refuse)
            return;
        for (const char32_t c : value.toUcs4())
            if ((c >= 0x100 || text.advances[c] < 0) && isVisible(c) && !text.metrics->inFontUcs4(c))
                cannotDraw(c);
    }

    // The lines of a growing text when each fits its box's width as it stands
    // and none needs another font: then it is drawn line by line, unshaped for
    // its measure. Empty when the full layout is needed.
    std::vector<QStringView> simpleLines(const CompiledText& text, const QString& value) const
    {
        std::vector<QStringView> lines;
        const double room = px(text.source->width - 2 * kGapXmm) * 0.97;
        qsizetype start = 0;
        for (;;) {
            qsizetype end = value.indexOf(QChar(QChar::LineSeparator), start);
            const QStringView line = QStringView(value).mid(start, (end < 0 ? value.size() : end) - start);
            const double width = quickWidth(text, line);
            if (width < 0 || width > room)
                return {};
            lines.push_back(line);
            if (end < 0)
                return lines;
            start = end + 1;
        }
    }

    // Lays a growing text out in its box's width; the layout's height in pixels.
    double layOut(QTextLayout& layout, const CompiledText& text) const
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(text.source->align == TextAlign::Right ? Qt::AlignRight
                : text.source->align == TextAlign::Center          ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft);
        layout.setTextOption(option);
        const double width = std::max(1.0, px(text.source->width - 2 * kGapXmm));
        double y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }

    // The band's height for a record, in millimetres.
    double bandHeight(const CompiledBand& band, std::size_t record, int page) const
    {
        double height = band.source->height;
        if (band.growing >= 0) {
            const CompiledText& text = band.texts[band.growing];
            const QString value = compose(text, record, page);
            const std::vector<QStringView> lines = simpleLines(text, value);
            double pixels;
            if (!lines.empty()) {
                pixels = static_cast<double>(lines.size()) * text.lineHeight;
            } else {
                QTextLayout layout(value, text.font, &device);
                pixels = layOut(layout, text);
            }
            const double grown = pixels / scale + 2 * kGapYmm;
            height = std::max(height, text.source->top + std::max(text.source->height, grown));
        }
        return height;
    }

    // Paints a band at top. Of a band painted in slices, only what lies in
    // the slice from shownTop to shownBottom (in pixels) is painted: the rest
    // would be clipped from sight but still be text of the page, found by a
    // search and read out by a screen reader, twice at every cut.
    void drawBand(QPainter& painter, const CompiledBand& band, double top, std::size_t record, int page,
        double shownTop = -std::numeric_limits<double>::infinity(),
        double shownBottom = std::numeric_limits<double>::infinity()) const
    {
        const double left = report.marginLeft;
        // Slices are cut between the lines of the growing text, so a line is
        // on one of them (one that cannot be helped but be cut, on both).
        auto shown = [&](double lineTop, double lineHeight) {
            const double overlap = std::min(lineTop + lineHeight, shownBottom) - std::max(lineTop, shownTop);
            return overlap > lineHeight / 100;
        };
        for (std::size_t i = 0; i < band.texts.size(); ++i) {
            const CompiledText& text = band.texts[i];
            const TemplateText& t = *text.source;
            const QRectF box(px(left + t.left), px(top + t.top), px(t.width), px(t.height));
            // (The growing text reaches beyond its box: its lines are looked at one by one.)
            if (static_cast<int>(i) != band.growing && (box.bottom() <= shownTop || box.top() >= shownBottom))
                continue;
            if (t.frameTop) {
                painter.setPen(QPen(Qt::black, px(kLineWidthMm)));
                painter.drawLine(box.topLeft(), box.topRight());
            }
            const QString value = compose(text, record, page);
            if (value.isEmpty())
                continue;
            painter.setPen(Qt::black);
            // Setting a font makes the painter resolve it and look up its
            // engine again at the next text: only when it changes.
            if (painter.font() != text.font)
                painter.setFont(text.font);
            if (static_cast<int>(i) == band.growing) {
                const std::vector<QStringView> lines = simpleLines(text, value);
                if (!lines.empty() && t.align == TextAlign::Left) {
                    double lineTop = box.top() + px(kGapYmm);
                    for (const QStringView line : lines) {
                        if (!line.isEmpty() && shown(lineTop, text.lineHeight))
                            painter.drawText(QPointF(box.left() + px(kGapXmm), lineTop + text.ascent), line.toString());
                        lineTop += text.lineHeight;
                    }
                    continue;
                }
                requireDrawable(text, value);
                QTextLayout layout(value, text.font, &device);
                layOut(layout, text);
                const QPointF origin(box.left() + px(kGapXmm), box.top() + px(kGapYmm));
                for (int k = 0; k < layout.lineCount(); ++k) {
                    const QTextLine line = layout.lineAt(k);
                    if (shown(origin.y() + line.y(), line.height()))
                        line.draw(&painter, origin);
                }
                continue;
            }
            const double inner = box.width() - 2 * px(kGapXmm);
            double width = quickWidth(text, value);
            if (width < 0)
                requireDrawable(text, value);
            if (width < 0 || (width > inner * 0.97 && width <= inner * 1.03))
                width = text.metrics->horizontalAdvance(value);
            double x = box.left() + px(kGapXmm);
            if (t.align == TextAlign::Right)
                x += inner - width;
            else if (t.align == TextAlign::Center)
                x += (inner - width) / 2;
            const QPointF baseline(x, box.top() + px(kGapYmm) + text.ascent);
            if (width > inner) {
                // Too long for its box: what does not fit is cut off at the box's edges.
                painter.save();
                painter.setClipRect(box, Qt::IntersectClip);
                painter.drawText(baseline, value);
                painter.restore();
            } else {
                painter.drawText(baseline, value);
            }
        }
    }

    // Paints the part [done, done + length) of a band at y, clipped to it.
    void drawSlice(QPainter& painter, const CompiledBand& band, double y, double done, double length,
        std::size_t record, int page) const
    {
        painter.save();
        painter.setClipRect(QRectF(0, px(y), px(report.pageWidth), px(length)));
        drawBand(painter, band, y - done, record, page, px(y), px(y + length));
        painter.restore();
    }

    // Where each line of the band's growing text ends, in millimetres from the
    // band's top.
    std::vector<double> growingLineEnds(const CompiledBand& band, std::size_t record, int page) const
    {
        std::vector<double> ends;
        if (band.growing < 0)
            return ends;
        const CompiledText& text = band.texts[band.growing];
        const double top = text.source->top + kGapYmm;
        const QString value = compose(text, record, page);
        const std::vector<QStringView> lines = simpleLines(text, value);
        if (!lines.empty() && text.source->align == TextAlign::Left) {
            for (std::size_t i = 1; i <= lines.size(); ++i)
                ends.push_back(top + static_cast<double>(i) * text.lineHeight / scale);
            return ends;
        }
        QTextLayout layout(value, text.font, &device);
        layOut(layout, text);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            ends.push_back(top + (line.y() + line.height()) / scale);
        }
        return ends;
    }

    // Both passes walk the bands the same way, so the page count of the first is
    // the page count the second paints. painter is null in the first pass.
    void run(QPainter* painter, const std::function<void()>& newPage)
    {
        const std::size_t count = dataset.RecordCount();
        const std::size_t none = static_cast<std::size_t>(-1);
        const double footerHeight = pageFooter ? pageFooter->source->height : 0.0;
        const double bottom = report.pageHeight - report.marginBottom - footerHeight;
        int page = 0;
        double y = 0;
        double bodyTop = 0; // where bands begin on the current page

        auto beginPage = [&](std::size_t record) {
            if (page > 0 && painter)
                newPage();
            ++page;
            y = report.marginTop;
            if (page == 1 && title) {
                if (painter)
                    drawBand(*painter, *title, y, record, page);
                y += title->source->height;
            }
            if (pageHeader) {
                if (painter)
                    drawBand(*painter, *pageHeader, y, record, page);
                y += pageHeader->source->height;
            }
            bodyTop = y;
        };
        auto endPage = [&](std::size_t record) {
            if (pageFooter && painter)
                drawBand(*painter, *pageFooter, bottom, record, page);
        };
        // Places a band of this height, on a new page when it does not fit on
        // this one and would fit better there; a band taller than a whole page
        // is painted in slices, one a page.
        auto place = [&](const CompiledBand& band, double height, std::size_t record) {
            if (y + height > bottom && y > bodyTop) {
                endPage(record);
                beginPage(record);
            }
            if (y + height <= bottom) {
                if (painter)
                    drawBand(*painter, band, y, record, page);
                y += height;
                return;
            }
            // Cut between lines of the growing text where one ends on the page,
            // so that no line is halved.
            const std::vector<double> lineEnds = growingLineEnds(band, record, page);
            double done = 0;
            for (;;) {
                const double room = bottom - y;
                if (height - done <= room) {
                    if (painter)
                        drawSlice(*painter, band, y, done, height - done, record, page);
                    y += height - done;
                    return;
                }
                double cut = done + room;
                const auto end = std::upper_bound(lineEnds.begin(), lineEnds.end(), cut + 1e-6);
                if (end != lineEnds.begin() && *(end - 1) > done + 1e-6)
                    cut = *(end - 1);
                if (painter)
                    drawSlice(*painter, band, y, done, cut - done, record, page);
                done = cut;
                endPage(record);
                beginPage(record);
            }
        };

        beginPage(count > 0 ? 0 : none);
        if (columnHeader)
            place(*columnHeader, columnHeader->source->height, count > 0 ? 0 : none);
        if (data) {
            for (std::size_t i = 0; i < count; ++i) {
                if (painter && i % kProgressEvery == 0)
                    tell(kLayoutShare + (1 - kLayoutShare) * static_cast<double>(i) / static_cast<double>(count));
                place(*data, heights[i], i);
            }
        }
        if (footer)
            place(*footer, footer->source->height, count > 0 ? count - 1 : none);
        endPage(count > 0 ? count - 1 : none);
        if (!painter)
            pages = page;
    }

    void layOutAll()
    {
        if (laidOut)
            return;
        heights.resize(data ? dataset.RecordCount() : 0);
        for (std::size_t i = 0; i < heights.size(); ++i) {
            if (i % kProgressEvery == 0)
                tell(kLayoutShare * static_cast<double>(i) / static_cast<double>(heights.size()));
            heights[i] = static_cast<float>(bandHeight(*data, i, 1));
        }
        run(nullptr, {});
        laidOut = true;
    }
};

ReportRenderer::ReportRenderer(const ReportTemplate& report, const TReportDataset& dataset, const QPaintDevice& device,
    DateValue today, MissingCharacters missing)
    : m(std::make_unique<Impl>(report, dataset, device, today, missing))
{
}

ReportRenderer::~ReportRenderer() = default;

void ReportRenderer::SetProgress(const ReportProgress* progress)
{
    m->progress = progress;
}

int ReportRenderer::PageCount()
{
    m->layOutAll();
    return m->pages;
}

void ReportRenderer::Paint(QPainter& painter, const std::function<void()>& newPage)
{
    m->layOutAll();
    m->run(&painter, newPage);
}

QPageLayout TemplatePageLayout(const ReportTemplate& report)
{
    return QPageLayout(QPageSize(QSizeF(report.pageWidth, report.pageHeight), QPageSize::Millimeter),
        report.pageWidth > report.pageHeight ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
        QPageLayout::Millimeter);
}

int PaintReport(const ReportTemplate& report, const TReportDataset& dataset, QPagedPaintDevice& device, DateValue today,
    MissingCharacters missing, const ReportProgress* progress)
{
    ReportRenderer renderer(report, dataset, device, today, missing);
    renderer.SetProgress(progress);
    const int pages = renderer.PageCount();
    QPainter painter;
    if (!painter.begin(&device))
        throw LedgerliftError(ErrorKind::CannotSave, kCannotSave);
    renderer.Paint(painter, [&device] { device.newPage(); });
    painter.end();
    return pages;
}

void WriteReportPdf(const ReportTemplate& report, const TReportDataset& dataset, const std::string& path,
    const std::string& title, DateValue today, const ReportProgress* progress)
{
    if (!QGuiApplication::instance())
        throw std::logic_error("a QGuiApplication must exist before a report is drawn");
    AtomicFileWriter target(path, kCannotSave);
    {
        QFile file(QString::fromStdString(target.TempPath()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw LedgerliftError(ErrorKind::CannotSave, kCannotSave, file.errorString().toStdString());
        QPdfWriter writer(&file);
        writer.setPageLayout(TemplatePageLayout(report));
        writer.setResolution(600);
        writer.setTitle(QString::fromStdString(title));
        writer.setCreator(QStringLiteral("Ledgerlift"));
        PaintReport(report, dataset, writer, today, MissingCharacters::Refuse, progress);
        file.flush();
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw LedgerliftError(ErrorKind::CannotSave, kCannotSave, file.errorString().toStdString());
    }
    target.Commit();
}

} // namespace ledgerlift
