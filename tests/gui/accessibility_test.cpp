// The main window as assistive technology and the keyboard reach it: the
// accessibility layer's names, roles and states, Tab into the output kinds,
// and mnemonics and shortcuts that never clash, in every built-in language.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QShortcut>
#include <QTest>
#include <functional>
#include <map>

#include "gui/row_table_view.h"
#include "gui/window_access.h"
#include "gui_fixture.h"
#include "i18n/builtin_languages.h"
#include "i18n/translator.h"
#include "ui_form_main.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift::test {
namespace {

using Accessibility = GuiTest;

const std::vector<Txn> kThree{{"20240105", -5, "Alpha"}, {"20240106", 10, "Bravo"}, {"20240107", 100, "Charlie"}};

struct RestoreLanguage {
    std::string language = Translator().Language();
    ~RestoreLanguage() { Translator().SetLanguage(language); }
};

QAccessibleInterface* accessible(QObject* obj)
{
    return QAccessible::queryAccessibleInterface(obj);
}

// Calls visit for every interface under root; not for the cells of tables nor
// the entries of closed menus.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit)
{
    visit(root);
    if (root->role() == QAccessible::Table || root->role() == QAccessible::MenuItem)
        return;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* child = root->child(i))
            walk(child, visit);
}

TEST_F(Accessibility, ControlsAndTableCellsAreNamedAndReportTheirState)
{
    RestoreLanguage restore;
    Dialogs().nextOpenFileNames.push_back({});
    auto window = OpenWindow();
    window->LoadFiles({WriteFile("three.qbo", OfxStatement(kThree))});
    Ui::TfmMain& ui = window->Form();

    struct Case {
        const char* language;
        const char* fileBox;
        const char* table;
        const char* rowCaption;
    };
    for (const Case& c : {Case{"en", "Statement file name", "Transactions", "Row #"},
             Case{"de", "Dateiname des Kontoauszugs", "Buchungen", "Zeile Nr."}}) {
        Translator().SetLanguage(c.language);
        QAccessibleInterface* box = accessible(ui.edFileName);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->role(), QAccessible::EditableText);
        EXPECT_EQ(box->text(QAccessible::Name), QString::fromUtf8(c.fileBox)) << c.language;

        QAccessibleInterface* table = accessible(ui.lvImport);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->role(), QAccessible::Table);
        EXPECT_EQ(table->text(QAccessible::Name), QString::fromUtf8(c.table)) << c.language;
        QAccessibleTableInterface* cells = table->tableInterface();
        ASSERT_TRUE(cells);
        EXPECT_EQ(cells->rowCount(), 3);

        // The check cell says it can be checked, whether it is, and under
        // which column it stands; the other cells are not checkable.
        QAccessibleInterface* check = cells->cellAt(0, 0);
        ASSERT_TRUE(check);
        EXPECT_EQ(check->role(), QAccessible::Cell);
        EXPECT_TRUE(check->state().checkable);
        EXPECT_TRUE(check->state().checked);
        const QList<QAccessibleInterface*> headers = check->tableCellInterface()->columnHeaderCells();
        ASSERT_EQ(headers.size(), 1);
        EXPECT_EQ(headers.front()->text(QAccessible::Name), QString::fromUtf8(c.rowCaption)) << c.language;
        if (std::string(c.language) == "en") {
            QAccessibleInterface* payee = cells->cellAt(0, Column(*window, "Payee"));
            ASSERT_TRUE(payee);
            EXPECT_FALSE(payee->state().checkable);
            EXPECT_EQ(payee->text(QAccessible::Name), "Alpha");
        }
    }

    // Unchecking a row is what the accessibility layer reports next. The bus
    // of the desktop drops "checkable", so the cell also says in words
    // whether its row goes into the output.
    Translator().SetLanguage("en");
    ParsedFilePresenter().ListView().SetChecked(1, false);
    QAccessibleTableInterface* cells = accessible(ui.lvImport)->tableInterface();
    QAccessibleInterface* first = cells->cellAt(0, 0);
    QAccessibleInterface* second = cells->cellAt(1, 0);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(second->state().checkable);
    EXPECT_FALSE(second->state().checked);
    EXPECT_EQ(first->text(QAccessible::Description), "Included in the output");
    EXPECT_EQ(second->text(QAccessible::Description), "Left out of the output");
    EXPECT_EQ(cells->cellAt(1, 1)->text(QAccessible::Description), "");
}

TEST_F(Accessibility, EveryControlThatTakesInputHasANameInEveryLanguage)
{
    RestoreLanguage restore;
    Dialogs().nextOpenFileNames.push_back({});
    auto window = OpenWindow();
    const QSet<QAccessible::Role> named{QAccessible::PushButton, QAccessible::CheckBox, QAccessible::RadioButton,
        QAccessible::EditableText, QAccessible::ComboBox, QAccessible::Table, QAccessible::PageTab,
        QAccessible::MenuItem, QAccessible::SpinBox, QAccessible::Slider};
    for (const BuiltInLanguage& language : BuiltInLanguages()) {
        Translator().SetLanguage(std::string(language.code));
        int seen = 0;
        QStringList unnamed;
        walk(accessible(window.get()), [&](QAccessibleInterface* iface) {
            if (!named.contains(iface->role()))
                return;
            ++seen;
            if (iface->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << QStringLiteral("%1 (role %2)")
                               .arg(iface->object() ? iface->object()->objectName() : QString())
                               .arg(static_cast<int>(iface->role()));
        });
        EXPECT_GT(seen, 25) << language.code;
        EXPECT_TRUE(unnamed.isEmpty()) << language.code << ": " << unnamed.join(u", ").toStdString();
    }
}

TEST_F(Accessibility, TabIntoTheOutputKindsLandsOnTheChosenOne)
{
    Dialogs().nextOpenFileNames.push_back({});
    auto window = OpenWindow();
    Ui::TfmMain& ui = window->Form();
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    const auto tabFrom = [&](QWidget* from, bool back = false) {
        from->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(from, back ? Qt::Key_Backtab : Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(tabFrom(ui.lvImport), ui.rbCSVOUTCSV) << "the kind chosen at start";
    ui.rbCSVOUTXLS->setChecked(true);
    EXPECT_EQ(tabFrom(ui.lvImport), ui.rbCSVOUTXLS);
    EXPECT_EQ(tabFrom(ui.rbCSVOUTXLS), ui.ckSelectAll) << "one Tab leaves the kinds";
    EXPECT_EQ(tabFrom(ui.ckSelectAll, true), ui.rbCSVOUTXLS);
    // The arrow keys choose the next kind, and Tab comes back to it.
    QTest::keyClick(ui.rbCSVOUTXLS, Qt::Key_Right);
    EXPECT_TRUE(ui.rbCSVOUTXLSX->isChecked());
    EXPECT_EQ(tabFrom(ui.lvImport), ui.rbCSVOUTXLSX);
}

// The Alt+letter keys that the window's visible controls and the menu bar
// answer to, from the accessibility layer (which reads Qt's own mnemonics).
QStringList visibleAccelerators(QWidget* window)
{
    QStringList keys;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* iface) {
        if (iface->state().invisible)
            return;
        const QString key = iface->text(QAccessible::Accelerator);
        if (key.startsWith(QStringLiteral("Alt+"), Qt::CaseInsensitive))
            keys << key.toLower() + QStringLiteral(" (") + iface->text(QAccessible::Name) + u')';
    });
    return keys;
}

QStringList clashes(const QStringList& keys)
{
    std::map<QString, QStringList> byKey;
    for (const QString& k : keys)
        byKey[k.section(u' ', 0, 0)] << k;
    QStringList out;
    for (const auto& [key, owners] : byKey)
        if (owners.size() > 1)
            out << owners.join(u" = ");
    return out;
}

TEST_F(Accessibility, EveryCommandHasAKeyboardPathAndNoTwoKeysClash)
{
    RestoreLanguage restore;
    Dialogs().nextOpenFileNames.push_back({});
    auto window = OpenWindow();
    Ui::TfmMain& ui = window->Form();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Shortcuts are not translated: one set for the whole window.
    QStringList shortcuts;
    for (const QAction* a : window->findChildren<QAction*>())
        for (const QKeySequence& k : a->shortcuts())
            shortcuts << k.toString() + QStringLiteral(" (") + a->objectName() + u')';
    for (const QShortcut* s : window->findChildren<QShortcut*>())
        shortcuts << s->key().toString() + QStringLiteral(" (a shortcut)");
    EXPECT_TRUE(clashes(shortcuts).isEmpty()) << clashes(shortcuts).join(u'\n').toStdString();
    EXPECT_EQ(ui.mnPrint->shortcut(), QKeySequence(QKeySequence::Print));

    for (const BuiltInLanguage& language : BuiltInLanguages()) {
        Translator().SetLanguage(std::string(language.code));
        window->RebuildLanguageMenu();
        // Menus: every title and command has a letter of its own, or a shortcut.
        QStringList bar;
        for (QAction* title : ui.menuBar->actions()) {
            const QKeySequence key = QKeySequence::mnemonic(title->text());
            EXPECT_FALSE(key.isEmpty()) << language.code << ": " << title->text().toStdString();
            bar << key.toString() + u' ' + title->text();
        }
        EXPECT_TRUE(clashes(bar).isEmpty()) << language.code << ": " << clashes(bar).join(u'\n').toStdString();
        for (QMenu* menu : window->findChildren<QMenu*>()) {
            QStringList letters;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || a->property("languageCode").isValid())
                    continue; // languages are chosen with the arrow keys
                const QKeySequence key = QKeySequence::mnemonic(a->text());
                EXPECT_TRUE(!key.isEmpty() || !a->shortcut().isEmpty())
                    << language.code << ": no key for " << a->text().toStdString();
                if (!key.isEmpty())
                    letters << key.toString() + u' ' + a->text();
            }
            EXPECT_TRUE(clashes(letters).isEmpty()) << language.code << " " << menu->objectName().toStdString() << ": "
                                                    << clashes(letters).join(u'\n').toStdString();
        }
        // Each page with the menu bar and the controls above the pages.
        for (int page = 0; page < ui.pcMain->count(); ++page) {
            ui.pcMain->setCurrentIndex(page);
            const QStringList keys = visibleAccelerators(window.get());
            EXPECT_TRUE(clashes(keys).isEmpty())
                << language.code << " page " << page << ": " << clashes(keys).join(u'\n').toStdString();
        }
        ui.pcMain->setCurrentIndex(0);
    }

    // Every button is reached by Tab; of the output kinds, the chosen one.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->window() != window.get() || b->text().isEmpty() || qobject_cast<QRadioButton*>(b))
            continue;
        EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus) << b->objectName().toStdString();
    }
}

TEST(Mnemonics, AClashingLetterMovesToAFreeOneOfTheSameCaption)
{
    struct Case {
        QStringList captions;
        QString taken;
        QStringList expected;
    };
    const QList<Case> cases{
        // The later of two equal letters moves, to a word's first letter first.
        {{"&Cargar...", "&Convertir...", "&Salir"}, {}, {"&Cargar...", "C&onvertir...", "&Salir"}},
        {{"&Archivo", "&Ayuda en línea"}, {}, {"&Archivo", "Ayuda &en línea"}},
        // Letters taken elsewhere (the menu bar) count; case does not matter.
        {{"&First Row Column Names"}, QStringLiteral("fesh"), {"First &Row Column Names"}},
        // A caption without a mnemonic gets none, a literal "&&" is no mnemonic.
        {{"&Save", "Salt && pepper", "&Sun"}, {}, {"&Save", "Salt && pepper", "S&un"}},
        // No free letter: the mnemonic is dropped rather than left clashing.
        {{"&Ab", "&Ba", "&Ab"}, {}, {"&Ab", "&Ba", "Ab"}},
    };
    for (const Case& c : cases) {
        QStringList captions = c.captions;
        QSet<QChar> taken;
        for (QChar ch : c.taken)
            taken.insert(ch);
        SpreadMnemonics(captions, taken);
        EXPECT_EQ(captions, c.expected) << c.captions.join(u" | ").toStdString();
    }
}

} // namespace
} // namespace ledgerlift::test
