// The ignore-list page: the process identities the user chose to ignore, sorted, each with a
// Remove button; or a line saying there are none. Rows are made only for the entries in view.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace pellwick {

class AppSettings;
class LazyRowList;

class IgnoreSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit IgnoreSettingsPage(AppSettings& settings, QWidget* parent = nullptr);

    // Ascending by Unicode scalar values: "/" before capitals before small letters.
    static QStringList sorted(const QSet<QString>& identities);
    static QString removeButtonName(const QString& identity);

    // The list, while there are entries; for tests.
    LazyRowList* list() const { return list_; }

private:
    void rebuild();
    int rowHeight();

    AppSettings& settings_;
    QVBoxLayout* body_;
    QWidget* content_ = nullptr;
    LazyRowList* list_ = nullptr;
    QStringList identities_;  // what the rows show, in order
    int rowHeight_ = -1;
};

}  // namespace pellwick
