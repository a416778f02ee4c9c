// Two editors of the Settings tab over widgets of the main window's form: the
// column choice (which transaction columns CSV files, workbooks and JSON
// lines write, in which order) and the journal account names (account id to
// journal account name, the map "--accounts FILE" gives the command line).
#pragma once

#include <QObject>
#include <map>
#include <string>
#include <vector>

#include "workspace/main_options.h"

class QAbstractButton;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTableWidget;

namespace ledgerlift {

// A list of every choosable column with a check box each, in the chosen
// order, and buttons that move the current column up or down or give back
// the full layout; Ctrl+Up and Ctrl+Down in the list move it too, Space
// checks it. At least one column stays checked.
class ColumnChoiceList : public QObject {
    Q_OBJECT
public:
    ColumnChoiceList(QListWidget& list, QAbstractButton& up, QAbstractButton& down, QAbstractButton& reset);

    // The chosen columns checked first, in their order, then the others; an
    // empty choice is the full layout (the category column unchecked at the end).
    void Show(const std::vector<int>& columns);
    // The checked columns in their order; empty when that is the full layout.
    std::vector<int> Chosen() const;
    // Moves the current column step places, as far as the list goes.
    void MoveCurrent(int step);
    // The items name each column by its caption in the window's language.
    void Retranslate();

signals:
    // The last checked column was unchecked, and is checked again.
    void lastColumnKept();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void itemChanged(QListWidgetItem* item);

    QListWidget& m_list;
};

// The words JournalAccountTable says of a row it finds wrong, each with "%s"
// for what it names.
struct JournalAccountWords {
    // The name given, the name the journal writes, the dialect.
    std::string rewritten = "\"%s\" is written as \"%s\" in %s journals.";
    std::string incomplete = "Row %s needs both an account id and a name; it is not used.";
    std::string twice = "The account id \"%s\" is in more than one row; the first is used.";
};

// An editable table of account ids and journal account names with Add and
// Remove. The label below it says what is wrong with the first row that the
// journal of the chosen dialect cannot take as it is, through the journal
// writer's own rules for account names.
class JournalAccountTable : public QObject {
    Q_OBJECT
public:
    JournalAccountTable(QTableWidget& table, QAbstractButton& add, QAbstractButton& remove, QLabel& word);

    void Show(const std::map<std::string, std::string>& names);
    // The rows with both an id and a name, by id in lower case (as the
    // journal looks them up), blanks at the ends taken off; the first row of
    // an id counts.
    std::map<std::string, std::string> Names() const;
    // The dialect whose rules apply, and its name for the words.
    void SetDialect(JournalDialect dialect, const std::string& name);
    JournalAccountWords& Words() { return m_words; }
    // Says again what is wrong, in the words of the moment.
    void Check();

private:
    void addRow();
    void removeRows();

    QTableWidget& m_table;
    QLabel& m_word;
    JournalDialect m_dialect = JournalDialect::Hledger;
    std::string m_dialectName = "hledger";
    JournalAccountWords m_words;
};

} // namespace ledgerlift
