// The ignore-list page: the process identities the user chose to ignore, sorted, each with a
// Remove button; or a line saying there are none.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace pellwick {

class AppSettings;

class IgnoreSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit IgnoreSettingsPage(AppSettings& settings, QWidget* parent = nullptr);

    // Ascending by Unicode scalar values: "/" before capitals before small letters.
    static QStringList sorted(const QSet<QString>& identities);
    static QString removeButtonName(const QString& identity);

private:
    void rebuild();

    AppSettings& settings_;
    QVBoxLayout* body_;
    QWidget* content_ = nullptr;
};

}  // namespace pellwick
