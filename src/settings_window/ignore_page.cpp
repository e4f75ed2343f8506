#include "settings_window/ignore_page.h"

#include "core/app_settings.h"
#include "core/localization.h"
#include "core/outside_text.h"
#include "style/velm_control_style.h"
#include "style/velm_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pellwick {

QStringList IgnoreSettingsPage::sorted(const QSet<QString>& identities)
{
    QStringList list(identities.begin(), identities.end());
    // UTF-16 order puts characters beyond the basic plane before U+E000..U+FFFF; compare the
    // scalar values themselves.
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return list;
}

QString IgnoreSettingsPage::removeButtonName(const QString& identity)
{
    return QStringLiteral("ignored-remove:") + identity;
}

IgnoreSettingsPage::IgnoreSettingsPage(AppSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    setObjectName(QStringLiteral("ignored-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(12);
    QLabel* intro =
        VelmControlStyle::label(L("무시한 프로세스는 목록에 나타날 수 있지만 알림과 자동 종료 대상에서는 제외됩니다."),
                                VelmTextStyle::callout, true, this);
    intro->setObjectName(QStringLiteral("ignored-intro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body_, 1);
    connect(&settings_, &AppSettings::ignoredIdentitiesChanged, this, [this] { rebuild(); });
    rebuild();
}

void IgnoreSettingsPage::rebuild()
{
    if (content_) {
        body_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();  // may hold the Remove button whose press brought us here
        content_ = nullptr;
    }
    const QStringList identities = sorted(settings_.ignoredIdentities());
    if (identities.isEmpty()) {
        content_ = new QWidget(this);
        content_->setObjectName(QStringLiteral("ignored-empty"));
        auto* empty = new QVBoxLayout(content_);
        empty->setContentsMargins(0, 0, 0, 0);
        empty->addStretch(1);
        QLabel* none = VelmControlStyle::label(L("무시한 프로세스가 없습니다."), VelmTextStyle::body, true, content_);
        none->setAlignment(Qt::AlignCenter);
        empty->addWidget(none);
        empty->addStretch(1);
        body_->addWidget(content_);
        return;
    }
    auto* list = new VelmScrollList(this);
    list->setObjectName(QStringLiteral("ignored-list"));
    list->rows()->setSpacing(6);
    content_ = list;
    QWidget* inner = list->widget();
    int index = 0;
    for (const QString& identity : identities) {
        auto* card = new VelmPanel(inner);
        card->setObjectName(QStringLiteral("ignored-row-") + QString::number(index++));
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(12, 6, 8, 6);
        auto* name = new VelmElidedLabel(OutsideText::shown(identity), card);
        name->setObjectName(QStringLiteral("ignored-identity"));
        h->addWidget(name, 1);
        auto* remove = new QPushButton(L("제거"), card);
        remove->setObjectName(removeButtonName(identity));
        remove->setProperty("velmBorderless", true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setAccessibleName(remove->text());
        h->addWidget(remove);
        connect(remove, &QAbstractButton::clicked, this, [this, identity] { settings_.stopIgnoring(identity); });
        list->rows()->addWidget(card);
    }
    body_->addWidget(content_);
}

}  // namespace pellwick
