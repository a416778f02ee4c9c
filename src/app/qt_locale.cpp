#include "app/qt_locale.h"

#include <QLocale>
#include <QString>

namespace ledgerlift {

namespace {

std::string toUtf8(const QString& s)
{
    return s.toStdString();
}

// The first character of a Qt date or time pattern that is neither a letter nor
// quoted text: the separator the locale writes between the parts.
QString separatorOf(const QString& pattern, const QString& fallback)
{
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace())
            return QString(c);
    }
    return fallback;
}

// Turns Qt's short date pattern ("M/d/yy", "dd.MM.yy") into the program's date
// pattern language: months are "m", the separator is written "/", and years are
// always written with four digits so no output loses the century.
std::string shortDatePattern(const QString& qtPattern, const QString& separator)
{
    std::string out;
    bool quoted = false;
    for (qsizetype i = 0; i < qtPattern.size(); ++i) {
        const QChar c = qtPattern[i];
        if (c == u'\'') {
            quoted = !quoted;
            out.push_back('"');
            continue;
        }
        if (quoted) {
            out += QString(c).toStdString();
            continue;
        }
        if (c == u'M')
            out.push_back('m');
        else if (c == u'y') {
            qsizetype run = 0;
            while (i + run < qtPattern.size() && qtPattern[i + run] == u'y')
                ++run;
            out += "yyyy";
            i += run - 1;
        } else if (QString(c) == separator)
            out.push_back('/');
        else
            out += QString(c).toStdString();
    }
    return out;
}

} // namespace

LocaleFacts LocaleFactsFromSystem()
{
    const QLocale locale = QLocale::system();
    LocaleFacts f;
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return LocaleFacts::englishUS();

    f.decimalSeparator = toUtf8(locale.decimalPoint());
    f.thousandSeparator = toUtf8(locale.groupSeparator());
    f.listSeparator = f.decimalSeparator == "," ? ";" : ",";
    const QString datePattern = locale.dateFormat(QLocale::ShortFormat);
    const QString dateSep = separatorOf(datePattern, QStringLiteral("/"));
    f.dateSeparator = toUtf8(dateSep);
    f.timeSeparator = toUtf8(separatorOf(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":")));
    f.shortDateFormat = shortDatePattern(datePattern, dateSep);
    for (int m = 1; m <= 12; ++m) {
        f.shortMonthNames[m - 1] = toUtf8(locale.monthName(m, QLocale::ShortFormat));
        f.longMonthNames[m - 1] = toUtf8(locale.monthName(m, QLocale::LongFormat));
    }
    f.languageCode = toUtf8(QLocale::languageToCode(locale.language()));
    f.countryCode = toUtf8(QLocale::territoryToCode(locale.territory()));
    if (f.decimalSeparator.empty())
        f.decimalSeparator = ".";
    return f;
}

} // namespace ledgerlift
