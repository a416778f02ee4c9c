// Every text the main window shows comes in the chosen language: the window is
// walked generically (captions, menu entries, page titles, column headers,
// tooltips, accessible names), so a control added later is covered too.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <map>
#include <utility>

#include "gui_fixture.h"
#include "i18n/translator.h"
#include "ui_form_main.h"

namespace ledgerlift::test {
namespace {

using Translations = GuiTest;

// Where a text is shown: the object and what of it ("text", "header 3", ...).
using Place = std::pair<const QObject*, QString>;
using Texts = std::map<Place, QString>;

// Whether obj belongs to the main window itself, not to a dialog of its own.
// Menus are windows of their own but part of the main window.
bool inMainWindow(const QObject* obj, const QWidget* window)
{
    for (; obj; obj = obj->parent()) {
        if (obj == window)
            return true;
        const auto* w = qobject_cast<const QWidget*>(obj);
        if (w && w->isWindow() && !qobject_cast<const QMenu*>(w))
            return false;
    }
    return false;
}

void add(Texts& texts, const QObject* obj, const QString& what, const QString& text)
{
    if (!text.isEmpty())
        texts[{obj, what}] = text;
}

void addCommon(Texts& texts, const QWidget* w)
{
    add(texts, w, QStringLiteral("toolTip"), w->toolTip());
    add(texts, w, QStringLiteral("statusTip"), w->statusTip());
    add(texts, w, QStringLiteral("whatsThis"), w->whatsThis());
    add(texts, w, QStringLiteral("accessibleName"), w->accessibleName());
    add(texts, w, QStringLiteral("accessibleDescription"), w->accessibleDescription());
}

Texts ShownTexts(TfmMain& window)
{
    Texts texts;
    add(texts, &window, QStringLiteral("windowTitle"), window.windowTitle());
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!inMainWindow(w, &window))
            continue;
        addCommon(texts, w);
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            add(texts, w, QStringLiteral("text"), b->text());
        else if (const auto* l = qobject_cast<const QLabel*>(w))
            add(texts, w, QStringLiteral("text"), l->text());
        else if (const auto* g = qobject_cast<const QGroupBox*>(w))
            add(texts, w, QStringLiteral("title"), g->title());
        else if (const auto* e = qobject_cast<const QLineEdit*>(w))
            add(texts, w, QStringLiteral("placeholder"), e->placeholderText());
        else if (const auto* m = qobject_cast<const QMenu*>(w))
            add(texts, w, QStringLiteral("title"), m->title());
        else if (const auto* s = qobject_cast<const QStatusBar*>(w))
            add(texts, w, QStringLiteral("message"), s->currentMessage());
        if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i)
                add(texts, w, QStringLiteral("item %1").arg(i), c->itemText(i));
        }
        if (const auto* t = qobject_cast<const QTabWidget*>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                add(texts, w, QStringLiteral("tab %1").arg(i), t->tabText(i));
                add(texts, w, QStringLiteral("tab tooltip %1").arg(i), t->tabToolTip(i));
            }
        }
        if (const auto* v = qobject_cast<const QAbstractItemView*>(w); v && v->model()) {
            const QAbstractItemModel* model = v->model();
            for (int c = 0; c < model->columnCount(); ++c) {
                add(texts, w, QStringLiteral("header %1").arg(c), model->headerData(c, Qt::Horizontal).toString());
                add(texts, w, QStringLiteral("header tooltip %1").arg(c),
                    model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
            }
        }
    }
    for (const QAction* a : window.findChildren<QAction*>()) {
        if (!inMainWindow(a, &window) || a->isSeparator())
            continue;
        // The language menu names each language in its own tongue.
        if (a->property("languageCode").isValid())
            continue;
        add(texts, a, QStringLiteral("text"), a->text());
        add(texts, a, QStringLiteral("toolTip"), a->toolTip());
        add(texts, a, QStringLiteral("statusTip"), a->statusTip());
        add(texts, a, QStringLiteral("whatsThis"), a->whatsThis());
    }
    return texts;
}

struct Allowed {
    const char* what; // an object name, or a text without its "&"
    const char* reason;
};
const Allowed kAllowed[] = {
    {"TfmMain", "the title is the program's name and version"},
    {"laMirelda", "the maker's name and the years of the copyright"},
    {"cbCurrencyFormat", "number patterns are written the same in every language"},
    {"cbSharesFormat", "number patterns are written the same in every language"},
    {"cbDateFormat", "date patterns are written the same in every language"},
    {"cbQIFDateFormat", "the orders of day, month and year, written as patterns"},
    {"cbJournalDialect", "names of accounting programs (ledger, hledger, beancount)"},
    {"Xero", "name of an accounting program, a CSV preset"},
    {"Wave", "name of an accounting program, a CSV preset"},
    {"PDF", "name of a file format"},
    {"POSH", "name of a file format"},
    {"CSV", "name of a file format"},
    {"XLS", "name of a file format"},
    {"XLSX", "name of a file format"},
    {"CSV Mint", "name of a file format (Mint is a product)"},
    {"FI_ORG", "OFX element name, as written in the statement"},
    {"FI_ID", "OFX element name, as written in the statement"},
    {"Intu_BID", "OFX element name, as written in the statement"},
    {"ScrollLeftButton", "Qt's own control: its name comes with Qt's translations"},
    {"ScrollRightButton", "Qt's own control: its name comes with Qt's translations"},
};

// Whether a text may be the same in English and German: an entry above, or
// nothing but numbers, signs and the names of loaded files.
bool allowed(const QObject* obj, const QString& text, const QStringList& fileNames)
{
    QString plain = text;
    plain.remove(u'&');
    for (const QString& name : fileNames)
        plain.remove(name);
    for (const Allowed& a : kAllowed) {
        const QString what = QString::fromUtf8(a.what);
        if (obj->objectName() == what || plain == what)
            return true;
    }
    return std::none_of(plain.begin(), plain.end(), [](QChar c) { return c.isLetter(); });
}

QString describe(const Place& place)
{
    const QObject* obj = place.first;
    QString name = obj->objectName();
    for (const QObject* p = obj->parent(); name.isEmpty() && p; p = p->parent())
        if (!p->objectName().isEmpty())
            name =
                QStringLiteral("(a %1 in %2)").arg(QString::fromUtf8(obj->metaObject()->className()), p->objectName());
    return name + u' ' + place.second;
}

TEST_F(Translations, NoShownTextOfTheMainWindowIsTheSameInEnglishAndGerman)
{
    Dialogs().nextOpenFileNames.push_back({});
    auto window = OpenWindow();
    const std::string before = Translator().Language();
    struct Restore {
        std::string language;
        ~Restore() { Translator().SetLanguage(language); }
    } restore{before};

    // A load in each language, so that what a load shows (status, title,
    // section captions) is seen in that language.
    // The second file holds no transactions, so the status bar speaks too.
    const std::string file = WriteFile("one.qbo", OfxStatement({{"20240105", -5, "Alpha"}}));
    const std::string none = WriteFile("none.csv", "Row #,Date\r\n1,2024-01-05\r\n");
    const QStringList fileNames{QString::fromStdString(file), QString::fromStdString(none), QStringLiteral("one.qbo"),
        QStringLiteral("none.csv")};
    Translator().SetLanguage("en");
    window->LoadFiles({file, none});
    const Texts english = ShownTexts(*window);
    Translator().SetLanguage("de");
    window->LoadFiles({file, none});
    const Texts german = ShownTexts(*window);

    // The walk reaches the controls, the menus and the three tables' headers.
    const auto has = [&](const QObject* obj, const char* what) {
        return english.count({obj, QString::fromUtf8(what)}) == 1;
    };
    Ui::TfmMain& ui = window->Form();
    EXPECT_TRUE(has(ui.ckClean, "text"));
    EXPECT_TRUE(has(ui.mnExit, "text"));
    EXPECT_TRUE(has(ui.pcMain, "tab 2"));
    EXPECT_TRUE(has(ui.StatusBar1->findChild<QLabel*>(QStringLiteral("laStatusText")), "text"));
    EXPECT_TRUE(has(window->ListView(ActiveSection::Transactions), "header 31"));
    EXPECT_TRUE(has(window->ListView(ActiveSection::Categories), "header 6"));
    EXPECT_TRUE(has(window->ListView(ActiveSection::Memorized), "header 4"));

    QStringList untranslated;
    for (const auto& [place, text] : english) {
        const auto found = german.find(place);
        if (found == german.end()) {
            untranslated << describe(place) + QStringLiteral(": \"") + text + QStringLiteral("\" is gone in German");
            continue;
        }
        if (found->second == text && !allowed(place.first, text, fileNames))
            untranslated << describe(place) + QStringLiteral(": \"") + text + u'"';
    }
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(u'\n').toStdString();
}

TEST_F(Translations, ColumnsAndControlsWithoutTextsOfTheirOwnFollowTheLanguage)
{
    Dialogs().nextOpenFileNames.push_back({});
    auto window = OpenWindow();
    struct Restore {
        std::string language;
        ~Restore() { Translator().SetLanguage(language); }
    } restore{Translator().Language()};
    Ui::TfmMain& ui = window->Form();
    const auto header = [&](ActiveSection section, int column) {
        return window->ListView(section)->model()->headerData(column, Qt::Horizontal).toString();
    };
    struct Case {
        const char* language;
        const char* tradeDate;
        const char* branch;
        const char* ticker;
        const char* print;
        const char* budget;
    };
    for (const Case& c : {Case{"en", "Trade Date", "Branch ID", "Ticker", "Print", "Budget"},
             Case{"fr", "Date de transaction", "ID d’agence", "Symbole boursier", "Imprimer", "Budget"},
             Case{"ru", "Дата сделки", "ID отделения", "Тикер", "Печать", "Бюджет"},
             Case{"de", "Handelsdatum", "Filialnummer", "Tickersymbol", "Drucken", "Planbetrag"}}) {
        Translator().SetLanguage(c.language);
        EXPECT_EQ(header(ActiveSection::Transactions, 19), QString::fromUtf8(c.tradeDate)) << c.language;
        EXPECT_EQ(header(ActiveSection::Transactions, 27), QString::fromUtf8(c.branch)) << c.language;
        EXPECT_EQ(header(ActiveSection::Transactions, 15), QString::fromUtf8(c.ticker)) << c.language;
        EXPECT_EQ(header(ActiveSection::Categories, 4), QString::fromUtf8(c.budget)) << c.language;
        EXPECT_EQ(ui.btPrint->text().remove(u'&'), QString::fromUtf8(c.print)) << c.language;
    }
    // Back in English every text is the built-in one again.
    Translator().SetLanguage("en");
    EXPECT_EQ(ui.ckClean->text(), "Clean to avoid quotes");
    EXPECT_EQ(ui.ckFixReferences->text(), "Add R to references");
    EXPECT_EQ(ui.grBoxOther->title(), "Other");
    EXPECT_EQ(header(ActiveSection::Memorized, 0), "Row");
    EXPECT_EQ(header(ActiveSection::Categories, 0), "Row #");
}

} // namespace
} // namespace ledgerlift::test
