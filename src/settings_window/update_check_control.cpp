// The update section of the General page: version, manual check, outcome and download link.
#include "settings_window/update_check_control.h"

#include "core/app_settings.h"
#include "core/update_service.h"
#include "core/velm_theme.h"
#include "style/velm_control_style.h"
#include "style/velm_symbols.h"
#include "style/velm_widgets.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pellwick {

namespace {

QFont titleFont()
{
    QFont f = VelmControlStyle::font(VelmTextStyle::body);
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont subtitleFont()
{
    QFont f = VelmControlStyle::font(VelmTextStyle::body);
    f.setPixelSize(10);
    return f;
}

}  // namespace

// ---- UpdateDownloadLink --------------------------------------------------------------------

UpdateDownloadLink::UpdateDownloadLink(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UpdateDownloadLink::setTexts(const QString& title, const QString& subtitle)
{
    setText(title);
    subtitle_ = subtitle;
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    updateGeometry();
    update();
}

QSize UpdateDownloadLink::sizeHint() const
{
    const int h = QFontMetrics(titleFont()).height() + 3 + QFontMetrics(subtitleFont()).height();
    return {240, 11 + std::max(h, 18) + 11};
}

void UpdateDownloadLink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r(rect());
    paintPixelFrame(p, r, 4, isDown() ? VelmTheme::accent().darker(115) : VelmTheme::accent(), VelmTheme::edge(), 1);
    const QColor white(Qt::white);
    const int left = 13;
    p.drawPixmap(left, (height() - 17) / 2, VelmControlStyle::symbol(QStringLiteral("arrow-down-line"), white, 17));
    const int arrowSize = 12;
    p.drawPixmap(width() - 13 - arrowSize, (height() - arrowSize) / 2,
                 VelmControlStyle::symbol(QStringLiteral("arrow-up-right"), white, arrowSize));
    const int textLeft = left + 17 + 12;
    const int textWidth = std::max(0, width() - textLeft - 8 - arrowSize - 13);
    const QFontMetrics tm(titleFont());
    const QFontMetrics sm(subtitleFont());
    const int block = tm.height() + 3 + sm.height();
    const int top = (height() - block) / 2;
    p.setPen(white);
    p.setFont(titleFont());
    p.drawText(QRect(textLeft, top, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(text(), Qt::ElideRight, textWidth));
    p.setOpacity(0.86);
    p.setFont(subtitleFont());
    p.drawText(QRect(textLeft, top + tm.height() + 3, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sm.elidedText(subtitle_, Qt::ElideRight, textWidth));
}

// ---- UpdateCheckControl --------------------------------------------------------------------

UpdateCheckControl::UpdateCheckControl(AppSettings& settings, UpdateService& updates, QWidget* parent)
    : QWidget(parent), settings_(settings), updates_(updates), openUrl_([](const QUrl& url) {
          QDesktopServices::openUrl(url);
      })
{
    setObjectName(QStringLiteral("update-check"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    version_ = VelmControlStyle::label(QStringLiteral("Pellwick ") + updates_.currentVersion(), VelmTextStyle::caption,
                                       false, this);
    version_->setObjectName(QStringLiteral("update-version"));
    top->addWidget(version_);
    top->addStretch(1);
    check_ = new VelmButton(QString(), this);
    check_->setObjectName(QStringLiteral("update-check-button"));
    top->addWidget(check_);
    layout->addLayout(top);

    status_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true, this);
    status_->setObjectName(QStringLiteral("update-status"));
    status_->setWordWrap(true);
    layout->addWidget(status_);

    notes_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true, this);
    notes_->setObjectName(QStringLiteral("update-notes"));
    notes_->setWordWrap(true);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(notes_);

    link_ = new UpdateDownloadLink(this);
    link_->setObjectName(QStringLiteral("update-download-link"));
    layout->addWidget(link_);

    installNote_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true, this);
    installNote_->setObjectName(QStringLiteral("update-install-note"));
    installNote_->setWordWrap(true);
    layout->addWidget(installNote_);

    connect(check_, &QAbstractButton::clicked, this, [this] { updates_.check(); });
    connect(link_, &QAbstractButton::clicked, this, [this] {
        if (target_.isValid() && openUrl_)
            openUrl_(target_);
    });
    connect(&updates_, &UpdateService::isCheckingChanged, this, [this] { sync(); });
    connect(&updates_, &UpdateService::statusChanged, this, [this] { sync(); });
    connect(&updates_, &UpdateService::availableChanged, this, [this] { sync(); });
    connect(&settings_, &AppSettings::languageChanged, this, [this] { sync(); });
    sync();
}

void UpdateCheckControl::sync()
{
    const bool checking = updates_.isChecking();
    check_->setText(checking ? L("확인 중…") : L("업데이트 확인"));
    check_->setAccessibleName(check_->text());
    check_->setEnabled(!checking);
    check_->updateGeometry();
    status_->setText(updates_.message(settings_.language()));
    status_->setAccessibleName(status_->text());

    // The link is offered only for a release whose address passes the same checks the service
    // made: an https address without user information, on an allowed host.
    target_ = QUrl();
    const std::optional<ReleaseInfo>& release = updates_.available();
    if (release && updates_.isAcceptable(*release)) {
        if (const std::optional<QUrl> url = UpdateService::httpsURL(release->downloadURL))
            target_ = *url;
    }
    const bool offered = target_.isValid();
    notes_->setVisible(offered && !release->notes.trimmed().isEmpty());
    link_->setVisible(offered);
    installNote_->setVisible(offered);
    if (offered) {
        notes_->setText(release->notes);
        link_->setTexts(L("Pellwick ", release->version, " 설치 파일 다운로드"), L("서명된 설치 패키지를 다운로드합니다"));
        installNote_->setText(L("설치하기 전에 Pellwick을 종료해 주세요. 같은 패키지로 설치한 업데이트는 기존 설정을 그대로 유지합니다."));
    } else {
        notes_->clear();
        link_->setTexts(QString(), QString());
        installNote_->clear();
    }
}

}  // namespace pellwick
