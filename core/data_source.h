// The bridge between one table object of the engine (which knows nothing of Qt) and the data-aware
// controls: a QObject that observes the table and turns its row, state and data changes into signals.
// Controls write through it, so that the other controls showing the same field follow each keystroke.
#pragma once

#include <QObject>
#include <QString>

#include "table.h"

namespace missiva {

class DataSource : public QObject, public dbase::TableObserver {
    Q_OBJECT

public:
    // The table must outlive its data source.
    explicit DataSource(dbase::Table& table, QObject* parent = nullptr);
    ~DataSource() override;
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    dbase::Table& table() const { return table_; }
    dbase::TableState state() const { return table_.state(); }
    bool isOpen() const { return table_.isOpen(); }
    // Edit or insert.
    bool isEditing() const;

    // A disabled data source stops telling its controls; enabling it again makes them read everything
    // once. Used around long runs of table work so that grids do not read the table at every step.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    // Sets a field of the current row (the table goes to edit mode by itself) and tells the controls.
    // Throws dbase::Error as Table::setValue does.
    void setFieldValue(int field, const QString& text, const QObject* writer = nullptr);

    // A field of the current row as the engine shows it ("" when the table is closed or has no such field).
    QString fieldText(int field) const;
    QString fieldText(const QString& name) const;

signals:
    void rowChanged();                                    // the current row moved
    void stateChanged(dbase::TableState state);           // browse, edit, insert...
    void dataChanged();                                   // rows or the view changed: read everything again
    void fieldChanged(int field, const QObject* writer);  // one field of the current row was set
    void activeChanged(bool open);                        // opened or closed
    void enabledChanged(bool enabled);

private:
    void tableChanged(dbase::Table& table, dbase::Change change) override;

    dbase::Table& table_;
    bool enabled_ = true;
};

// Shows an engine error to the person with the engine's own message.
void showEngineError(const std::exception& error);

}  // namespace missiva
