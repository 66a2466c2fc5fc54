#include "RadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        group_->addButton(b, i);
        grid->addWidget(b, i % rows, i / rows);
    }
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) emit itemIndexChanged(id);
    });
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    if (QAbstractButton* b = group_->button(index)) {
        b->setChecked(true);
        return;
    }
    // Unchecking the checked button of an exclusive group needs the group to
    // let go for a moment.
    group_->setExclusive(false);
    for (QAbstractButton* b : group_->buttons())
        b->setChecked(false);
    group_->setExclusive(true);
}

QRadioButton* RadioGroup::button(int index) const {
    return qobject_cast<QRadioButton*>(group_->button(index));
}

int RadioGroup::count() const { return int(group_->buttons().size()); }

void RadioGroup::setProblem(const QString& problem) {
    if (problem.isEmpty()) {
        if (mark_) mark_->hide();
        return;
    }
    if (!mark_) {
        auto* grid = static_cast<QGridLayout*>(layout());
        mark_ = new QLabel(this);
        mark_->setObjectName(QStringLiteral("MarcaProblema"));
        const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        mark_->setPixmap(
            style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
        grid->addWidget(mark_, 0, grid->columnCount(), Qt::AlignRight | Qt::AlignTop);
    }
    mark_->setToolTip(problem);
    mark_->setAccessibleName(problem);
    mark_->show();
}
