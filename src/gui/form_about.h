// The about box: the program's icon, name, version, copyright line, the product
// page and the maker's web site as links, and OK. Its texts are not translated.
#pragma once

#include <QDialog>
#include <QIcon>
#include <memory>
#include <string>

class QLabel;

namespace Ui {
class TfmAbout;
}

namespace ledgerlift {

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    TfmAbout(const std::string& ProductName, const std::string& ProductVersion, const std::string& ProductURL,
        int FirstYear, QWidget* parent = nullptr);
    ~TfmAbout() override;

    // Shows the about box modally.
    static void ShowForm(const std::string& ProductName, const std::string& ProductVersion,
        const std::string& ProductURL, int FirstYear, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeLink(QLabel* label, const QString& shown);
    std::unique_ptr<Ui::TfmAbout> ui;
    QString m_productTarget;
    QString m_makerTarget;
};

// The program's icon, drawn once (the application has no icon file of its own).
QIcon ApplicationIcon();

} // namespace ledgerlift
