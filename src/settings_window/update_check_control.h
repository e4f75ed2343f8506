// The update section of the General page: the running version, the button that starts one
// manual check, the outcome as a line of text and, when a newer release with an acceptable
// download address was found, its notes, a download link and a note on installing.
#pragma once

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

namespace pellwick {

class AppSettings;
class UpdateService;
class VelmButton;

// The prominent download link: an arrow, the title over a smaller line, an outward arrow.
class UpdateDownloadLink : public QAbstractButton {
    Q_OBJECT
public:
    explicit UpdateDownloadLink(QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    const QString& subtitle() const { return subtitle_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString subtitle_;
};

class UpdateCheckControl : public QWidget {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl&)>;

    // `openUrl` defaults to the desktop's handler for web addresses.
    UpdateCheckControl(AppSettings& settings, UpdateService& updates, QWidget* parent = nullptr);

    void setUrlOpener(UrlOpener openUrl) { openUrl_ = std::move(openUrl); }
    // The address the link opens, or an empty URL while no link is offered.
    const QUrl& linkTarget() const { return target_; }

private:
    void sync();

    AppSettings& settings_;
    UpdateService& updates_;
    UrlOpener openUrl_;
    QUrl target_;
    QLabel* version_;
    VelmButton* check_;
    QLabel* status_;
    QLabel* notes_;
    UpdateDownloadLink* link_;
    QLabel* installNote_;
};

}  // namespace pellwick
