/*
 * Turns a template's JSON into a ReportTemplate, checking it on the way so that the layout gets
 * sizes that are not negative and enumerators instead of strings. FromResource loads the bytes and
 * passes them to Parse, which reads the page, then the bands, with readText for the texts inside
 * them. Malformed input is refused by an exception, so no half-filled template is returned.
 * Placeholders are copied unexamined, so a wrong field name passes here.
 */
#include "report/report_template.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/error.h"

namespace ledgerlift {

namespace {

const char* const kUnreadable = "The report template cannot be read";

[[noreturn]] void unreadable()
{
    throw LedgerliftError(kUnreadable);
}

// A missing required key gives an undefined value, which is not a double and so is refused like a
// string or a negative number. With required false only absence is forgiven and reads as 0; a
// margin written as a string still throws.
double millimetres(const QJsonObject& object, const char* key, bool required = true)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() && !required)
        return 0;
    if (!value.isDouble() || value.toDouble() < 0)
        unreadable();
    return value.toDouble();
}

BandKind bandKind(const QString& name)
{
    static const std::pair<const char*, BandKind> kinds[] = {
        {"reportTitle", BandKind::ReportTitle},
        {"pageHeader", BandKind::PageHeader},
        {"columnHeader", BandKind::ColumnHeader},
        {"data", BandKind::Data},
        {"footer", BandKind::Footer},
        {"pageFooter", BandKind::PageFooter},
    };
    // The match is exact, so "Data" is refused, as is a missing kind, which arrives as an empty
    // string.
    for (const auto& [text, kind] : kinds)
        if (name == QLatin1String(text))
            return kind;
    unreadable();
}

TemplateText readText(const QJsonObject& object)
{
    TemplateText text;
    if (!object.value(QLatin1String("text")).isString())
        unreadable();
    text.text = object.value(QLatin1String("text")).toString().toStdString();
    text.left = millimetres(object, "left");
    text.top = millimetres(object, "top");
    text.width = millimetres(object, "width");
    text.height = millimetres(object, "height");
    // The default 11 stands in for a missing size and also for one that is not a number. An
    // explicit 0 is not replaced and fails the check below, while exactly 200 passes.
    text.sizePixels = object.value(QLatin1String("size")).toDouble(11);
    if (text.sizePixels <= 0 || text.sizePixels > 200)
        unreadable();
    // toBool gives false for anything but a JSON true, so 1 or "true" leaves a flag off without an
    // error.
    text.bold = object.value(QLatin1String("bold")).toBool();
    text.grow = object.value(QLatin1String("grow")).toBool();
    text.frameTop = object.value(QLatin1String("frameTop")).toBool();
    text.hideZero = object.value(QLatin1String("hideZero")).toBool();

    const QString align = object.value(QLatin1String("align")).toString(QStringLiteral("left"));
    if (align == QLatin1String("left"))
        text.align = TextAlign::Left;
    else if (align == QLatin1String("right"))
        text.align = TextAlign::Right;
    else if (align == QLatin1String("center"))
        text.align = TextAlign::Center;
    else
        unreadable();

    const QString format = object.value(QLatin1String("format")).toString();
    if (format.isEmpty()) {
        text.format = ValueFormat::Plain;
    } else if (format == QLatin1String("money")) {
        text.format = ValueFormat::Money;
    } else if (format == QLatin1String("date")) {
        text.format = ValueFormat::Date;
        text.pattern = object.value(QLatin1String("pattern")).toString().toStdString();
        if (text.pattern.empty())
            unreadable();
    } else {
        unreadable();
    }
    return text;
}

} // namespace

// The pointer leads into bands, so it is good only until that vector changes or the template is
// destroyed.
const TemplateBand* ReportTemplate::Band(BandKind kind) const
{
    for (const auto& band : bands)
        if (band.kind == kind)
            return &band;
    return nullptr;
}

ReportTemplate ReportTemplate::Parse(std::string_view json)
{
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        unreadable();
    const QJsonObject root = document.object();

    ReportTemplate result;
    result.name = root.value(QLatin1String("name")).toString().toStdString();
    result.fontFamily = root.value(QLatin1String("font")).toString(QStringLiteral("Arial")).toStdString();
    result.dataSource = root.value(QLatin1String("dataSource")).toString().toStdString();

    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    result.pageWidth = millimetres(page, "width");
    result.pageHeight = millimetres(page, "height");
    const QJsonObject margins = page.value(QLatin1String("margins")).toObject();
    result.marginLeft = millimetres(margins, "left", false);
    result.marginTop = millimetres(margins, "top", false);
    result.marginRight = millimetres(margins, "right", false);
    result.marginBottom = millimetres(margins, "bottom", false);
    // The margins must leave some room in both directions: width 210 with side margins of 105 each
    // is refused, since 210 <= 210. A page of width 0 fails here too, because millimetres lets 0
    // through.
    if (result.pageWidth <= result.marginLeft + result.marginRight ||
        result.pageHeight <= result.marginTop + result.marginBottom)
        unreadable();

    if (!root.value(QLatin1String("bands")).isArray())
        unreadable();
    for (const QJsonValue& value : root.value(QLatin1String("bands")).toArray()) {
        const QJsonObject object = value.toObject();
        TemplateBand band;
        band.kind = bandKind(object.value(QLatin1String("kind")).toString());
        // Searches the bands stored so far, so it must run before the push_back below, or a band
        // would find itself and count as a duplicate.
        if (result.Band(band.kind))
            unreadable();
        band.height = millimetres(object, "height");
        for (const QJsonValue& text : object.value(QLatin1String("texts")).toArray())
            band.texts.push_back(readText(text.toObject()));
        result.bands.push_back(std::move(band));
    }
    return result;
}

ReportTemplate ReportTemplate::FromResource(const std::string& resourceName)
{
    QFile file(QStringLiteral(":/report/") + QString::fromStdString(resourceName));
    if (resourceName.empty() || !file.open(QIODevice::ReadOnly))
        throw LedgerliftError("The report template was not found");
    // Parse only views these bytes, so they must live until it returns; the result holds its own
    // strings.
    const QByteArray bytes = file.readAll();
    return Parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace ledgerlift
