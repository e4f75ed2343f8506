// The settings window: a fixed 710 x 610 window with the sidebar of the six pages on the left
// and the chosen page on the right. The chosen page is the settings store's
// selectedSettingsPage, so it survives closing and reopening while the program runs.
//
// Each page is built afresh by its factory whenever it is shown, and again when the interface
// language changes, so no page keeps a rendered text across a language change and every
// page's local state starts from its initial value when the page comes back.
#pragma once

#include "core/settings_page.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QVBoxLayout;

namespace pellwick {

class AppSettings;

// Builds one page's widget as a child of `parent`.
using SettingsPageFactory = std::function<QWidget*(AppSettings& settings, QWidget* parent)>;

// One row of the sidebar: the page's symbol and title; the current page's row is drawn on
// the paper colour with an outline.
class SettingsSidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    SettingsSidebarRow(SettingsPage page, QWidget* parent = nullptr);

    SettingsPage page() const { return page_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // Renders the title in the interface language.
    void retranslate();

    QSize sizeHint() const override;
    // The title as drawn, line by line: one line where it fits the row, else wrapped at word
    // boundaries onto two, the second shortened with "…" only when two are not enough.
    QStringList titleLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsPage page_;
    bool selected_ = false;
};

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowWidth = 710;
    static constexpr int windowHeight = 610;
    static constexpr int sidebarWidth = 168;

    // The pages come from defaultSettingsPageFactory() unless replaced.
    explicit SettingsWindow(AppSettings& settings, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Replaces the factory of one page (tests, or a page built elsewhere); rebuilds the page
    // when it is the one shown.
    void setPageFactory(SettingsPage page, SettingsPageFactory factory);

    // Shows the window at the store's current page, raises it and asks for the focus.
    void present();
    // Sets the store's page, then present().
    void openPage(SettingsPage page);

    SettingsPage shownPage() const { return shownPage_; }
    QWidget* pageWidget() const { return page_; }
    SettingsSidebarRow* sidebarRow(SettingsPage page) const;

private:
    void showPage(SettingsPage page);
    void rebuildPage();
    void retranslate();

    AppSettings& settings_;
    std::map<SettingsPage, SettingsPageFactory> factories_;
    std::map<SettingsPage, SettingsSidebarRow*> rows_;
    QLabel* product_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* pageTitle_ = nullptr;
    QVBoxLayout* pageHolder_ = nullptr;
    QWidget* page_ = nullptr;
    SettingsPage shownPage_ = SettingsPage::general;
    bool placed_ = false;
};

}  // namespace pellwick
