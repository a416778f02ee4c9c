// What the screenshot programs share: letting the window settle, and taking
// the whole screen (ImageMagick's import) as FOLDER/NAME-LANGUAGE.png.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

namespace ledgerlift::test {

struct ScreenShots {
    QString folder; // where the pictures go
    QString language; // the code in their names
};

inline ScreenShots& Shots()
{
    static ScreenShots shots;
    return shots;
}

// Handles events for ms milliseconds.
inline void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The screen as it is after settleMs milliseconds of events.
inline void Shoot(const QString& name, int settleMs = 400)
{
    if (settleMs > 0)
        Settle(settleMs);
    const QString file = Shots().folder + "/" + name + "-" + Shots().language + ".png";
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
}

} // namespace ledgerlift::test
