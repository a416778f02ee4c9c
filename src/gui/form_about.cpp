/*
 * Fills and runs the modal about box and supplies the icon the program's windows use. The
 * constructor puts the product's texts into the generated form, turns two labels into links and
 * lists the addresses the program may contact. A link is a plain label: makeLink gives it its look
 * and sends its events to eventFilter, which underlines it and opens the matching target in the
 * browser. The targets are kept apart from the shown texts, since the product's target carries the
 * version as a query.
 */
#include "gui/form_about.h"

#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>

#include "online/app_identity.h"
#include "online/shell_open.h"
#include "ui_form_about.h"

// The resource of a static library needs its initialiser called once, from
// outside any namespace.
static void initIconResource()
{
    Q_INIT_RESOURCE(icons);
}

namespace ledgerlift {

QIcon ApplicationIcon()
{
    // The icon's pictures come from the program's resources (the same files the
    // desktop's icon theme gets).
    static const QIcon icon = [] {
        // The pictures' paths lead into the resources, so these must be registered before the
        // first addFile. The static variable makes this run once.
        initIconResource();
        QIcon pictures;
        for (const int size : {16, 24, 32, 48, 64, 128, 256})
            pictures.addFile(QStringLiteral(":/icons/ledgerlift-%1.png").arg(size), QSize(size, size));
        return pictures;
    }();
    return icon;
}

namespace {

// Every address the program may contact, as the manual's PRIVACY section lists
// them, from the settings in use.
std::string contactedAddresses(const std::string& productUrl)
{
    const TMyApp& app = MyApp();
    std::string notice;
    // A build without the notice says so whatever the setting is. The setting can turn the notice
    // off only when a storage exists; without one the address is listed.
    if (!InstallNoticeBuilt())
        notice = "  never sent by this build";
    else if (app.FAppStorage && !InstallNoticeWanted(*app.FAppStorage))
        notice = "  turned off (SendInstallNotice=0)";
    else
        notice = "  " + app.InstallNotifyURL + "\n  (first start only; SendInstallNotice=0 turns it off)";
    // Cuts at the first "?", so "page?version=1" is listed as "page". Without a "?" find returns
    // npos and the whole text stays.
    const auto withoutQuery = [](const std::string& url) { return "  " + url.substr(0, url.find('?')) + "\n"; };
    return "This program may contact:\nInstall notice:\n" + notice + "\nUpdate check (from the menu):\n" +
        withoutQuery(app.VersionURL) + withoutQuery(app.DownloadURL) + "Translation submission (from the menu):\n  " +
        productUrl + "lib/translate.php\nPages opened in the browser:\n  " + productUrl + "\n  " + app.HelpURL() +
        "\n  " + app.DownloadWebURL + "\n  " + app.WebSiteURL();
}

} // namespace

TfmAbout::TfmAbout(const std::string& ProductName, const std::string& ProductVersion, const std::string& ProductURL,
    int FirstYear, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfmAbout>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->imIcon->setPixmap(ApplicationIcon().pixmap(64, 64));
    QFont bold = ui->laProductName->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    ui->laProductName->setFont(bold);
    ui->laProductName->setText(QString::fromStdString(ProductName));
    ui->laVersion->setText(QStringLiteral("Version ") + QString::fromStdString(ProductVersion));
    ui->laCopyright->setText(QString::fromStdString(GetCopyright(FirstYear)));
    ui->laCopyright->installEventFilter(this);

    m_productTarget = QString::fromStdString(ProductURL + "?version=" + ProductVersion);
    m_makerTarget = QString::fromStdString(MyApp().WebSiteURL());
    makeLink(ui->www, QString::fromStdString(ProductURL));
    makeLink(ui->laMireldaURL, m_makerTarget);
    ui->laAddresses->setText(QString::fromStdString(contactedAddresses(ProductURL)));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
}

// Defined here because the header only declares Ui::TfmAbout, and unique_ptr needs the complete
// type to delete it.
TfmAbout::~TfmAbout() = default;

void TfmAbout::makeLink(QLabel* label, const QString& shown)
{
    label->setText(shown);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette p = label->palette();
    // Lightness runs from 0 to 255. Below 128 the window counts as dark and gets a pale blue, as
    // pure blue is hard to read there.
    const bool dark = p.color(QPalette::Window).lightness() < 128;
    p.setColor(QPalette::WindowText, dark ? QColor(120, 170, 255) : QColor(Qt::blue));
    label->setPalette(p);
    label->installEventFilter(this);
}

bool TfmAbout::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label)
        return QDialog::eventFilter(watched, event);
    const bool isLink = label == ui->www || label == ui->laMireldaURL;
    const auto open = [&] { OpenInBrowser((label == ui->www ? m_productTarget : m_makerTarget).toStdString()); };
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (isLink) {
            QFont font = label->font();
            font.setUnderline(event->type() == QEvent::Enter || event->type() == QEvent::FocusIn);
            label->setFont(font);
        }
        // Not consumed: the label still handles its own enter, leave and focus events.
        break;
    case QEvent::MouseButtonRelease: open(); return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (isLink && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            open();
            return true;
        }
        break;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmAbout::ShowForm(const std::string& ProductName, const std::string& ProductVersion,
    const std::string& ProductURL, int FirstYear, QWidget* parent)
{
    // exec returns only when the box is closed, so the box can live on the stack.
    TfmAbout about(ProductName, ProductVersion, ProductURL, FirstYear, parent);
    about.exec();
}

} // namespace ledgerlift
