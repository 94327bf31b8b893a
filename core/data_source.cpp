// Data source: a table observer turned into Qt signals.
#include "data_source.h"

#include "ui_services.h"

namespace missiva {

DataSource::DataSource(dbase::Table& table, QObject* parent) : QObject(parent), table_(table) {
    table_.addObserver(this);
}

DataSource::~DataSource() {
    table_.removeObserver(this);
}

bool DataSource::isEditing() const {
    return table_.isEditing();
}

void DataSource::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    emit enabledChanged(enabled);
    if (enabled) {
        emit activeChanged(table_.isOpen());
        emit dataChanged();
        emit stateChanged(table_.state());
        emit rowChanged();
    }
}

void DataSource::setFieldValue(int field, const QString& text, const QObject* writer) {
    table_.setValue(field, text.toStdString());
    if (enabled_) emit fieldChanged(field, writer);
}

QString DataSource::fieldText(int field) const {
    if (!table_.isOpen() || field < 0 || field >= table_.fieldCount()) return {};
    return QString::fromStdString(table_.value(field));
}

QString DataSource::fieldText(const QString& name) const {
    if (!table_.isOpen()) return {};
    std::string n = name.toStdString();
    if (!table_.hasField(n)) return {};
    return fieldText(table_.fieldIndex(n));
}

void DataSource::tableChanged(dbase::Table&, dbase::Change change) {
    if (!enabled_) return;
    switch (change) {
        case dbase::Change::Opened:
        case dbase::Change::Closed:
            emit activeChanged(change == dbase::Change::Opened);
            emit dataChanged();
            emit rowChanged();
            break;
        case dbase::Change::Row:
            emit rowChanged();
            break;
        case dbase::Change::State:
            emit stateChanged(table_.state());
            break;
        case dbase::Change::Data:
            emit dataChanged();
            break;
    }
}

void showEngineError(const std::exception& error) {
    ui().messages().error(QString::fromUtf8(error.what()));
}

}  // namespace missiva
