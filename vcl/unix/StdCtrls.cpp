// Labels, buttons, drop-down boxes and the spin edit on Qt.
#include "../StdCtrls.h"
#include "../AdvSpin.h"
#include "../LabelledBy.h"
#include "Native.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace {

class ClickableLabel : public QLabel {
  public:
    ClickableLabel(TLabel& owner, QWidget* parent, bool link) : QLabel(parent), owner_(owner), link_(link) {}
    bool IsLink() const { return link_; }
    void Activate() { owner_.Click(); }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) owner_.Click();
    }

  private:
    TLabel& owner_;
    bool link_;
};

// A link label as assistive technology sees it: a link named by its text, whose one action is a click. It
// stays out of the tab order, as the form's keyboard order has no place for it.
class LinkAccessible : public QAccessibleWidget {
  public:
    explicit LinkAccessible(ClickableLabel& label)
        : QAccessibleWidget(&label, QAccessible::Link), label_(label) {}
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? label_.text() : QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) label_.Activate();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    ClickableLabel& label_;
};

QAccessibleInterface* LinkAccessibleFor(const QString&, QObject* object) {
    auto* label = dynamic_cast<ClickableLabel*>(object);
    return label && label->IsLink() ? new LinkAccessible(*label) : nullptr;
}

// Accepts any text, as the value rule reads whatever the field holds; the arrows step by one.
class SpinBox : public QAbstractSpinBox {
  public:
    SpinBox(TAdvSpinEdit& owner, QWidget* parent) : QAbstractSpinBox(parent), owner_(owner) {}
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
    void fixup(QString&) const override {}
    void stepBy(int steps) override { owner_.Step(steps); }
    QLineEdit* edit() const { return lineEdit(); }

  protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

  private:
    TAdvSpinEdit& owner_;
};

// Its list opens at least as wide as its rows: Windows' list is as wide as the box, where the rows fit in the
// design's face; in a face with wider letters Qt would cut them short in the middle, and rows cut at
// different places no longer line up.
class ComboBox : public QComboBox {
  public:
    using QComboBox::QComboBox;
    void showPopup() override {
        QAbstractItemView& list = *view();
        list.setMinimumWidth(list.sizeHintForColumn(0) + list.verticalScrollBar()->sizeHint().width() +
                             2 * list.frameWidth());
        QComboBox::showPopup();
    }
};

QWidget* Parent(const TCustomForm& form) {
    return form.native().window.get();
}

void Place(QWidget& widget, const ComponentDesign& design) {
    widget.setObjectName(QString::fromUtf8(design.name.data(), static_cast<qsizetype>(design.name.size())));
    widget.setGeometry(design.left, design.top, design.width, design.height);
    if (design.font) widget.setFont(DesignFont(*design.font));
    if (design.tabOrder < 0) widget.setFocusPolicy(Qt::NoFocus);
}

} // namespace

TControl::TControl(TCustomForm& owner, const ComponentDesign& design)
    : TComponent(owner, design), native_(std::make_unique<Native>()) {}

TControl::~TControl() {
    delete native_->widget.data();
}

TLabel::TLabel(TCustomForm& owner, const ComponentDesign& design) : TControl(owner, design) {
    // The hand cursor marks the label as a link, for assistive technology as for the eye.
    static const bool linksAccessible = (QAccessible::installFactory(LinkAccessibleFor), true);
    (void)linksAccessible;
    auto* label = new ClickableLabel(*this, Parent(owner), design.handCursor);
    Place(*label, design);
    label->setText(ToQString(design.text));
    if (design.font && design.font->color != kDefaultColor) {
        const uint32_t c = design.font->color;
        label->setStyleSheet(
            QStringLiteral("color: rgb(%1,%2,%3)").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg(c >> 16));
    }
    if (design.handCursor) label->setCursor(Qt::PointingHandCursor);
    label->adjustSize();
    native_->widget = label;
}

std::u16string TLabel::Caption() const {
    return FromQString(static_cast<QLabel*>(native_->widget.data())->text());
}

void NameByLabels(TControl& control, const std::vector<const TLabel*>& labels, std::u16string_view name) {
    QWidget* widget = control.native().widget;
    // The buddy relates each label to its control (AT-SPI's labelled-by); no caption has a mnemonic, so
    // the labels take no shortcut and no focus.
    for (const TLabel* label : labels)
        static_cast<QLabel*>(label->native().widget.data())->setBuddy(widget);
    widget->setAccessibleName(ToQString(name));
}

TButton::TButton(TCustomForm& owner, const ComponentDesign& design) : TControl(owner, design) {
    auto* button = new QPushButton(ToQString(design.text), Parent(owner));
    Place(*button, design);
    QObject::connect(button, &QPushButton::clicked, [this] { Click(); });
    native_->widget = button;
}

std::u16string TButton::Caption() const {
    return FromQString(static_cast<QPushButton*>(native_->widget.data())->text());
}

void TButton::SetCaption(std::u16string_view caption) {
    static_cast<QPushButton*>(native_->widget.data())->setText(ToQString(caption));
}

namespace {
QComboBox& Combo(const TControl::Native& native) {
    return *static_cast<QComboBox*>(native.widget.data());
}
} // namespace

TComboBox::TComboBox(TCustomForm& owner, const ComponentDesign& design) : TControl(owner, design) {
    auto* combo = new ComboBox(Parent(owner));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(16);
    Place(*combo, design);
    for (std::u16string_view row : design.items)
        combo->addItem(ToQString(row));
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    native_->widget = combo;
}

std::u16string TComboBox::Text() const {
    return FromQString(Combo(*native_).currentText());
}
void TComboBox::SetText(std::u16string_view text) {
    Combo(*native_).setEditText(ToQString(text));
}
void TComboBox::AddItem(std::u16string_view row) {
    Combo(*native_).addItem(ToQString(row));
}
int TComboBox::ItemCount() const {
    return Combo(*native_).count();
}
std::u16string TComboBox::Item(int index) const {
    return FromQString(Combo(*native_).itemText(index));
}
int TComboBox::ItemIndex() const {
    return Combo(*native_).currentIndex();
}
void TComboBox::SetItemIndex(int index) {
    Combo(*native_).setCurrentIndex(index);
}

TAdvSpinEdit::TAdvSpinEdit(TCustomForm& owner, const ComponentDesign& design) : TControl(owner, design) {
    auto* spin = new SpinBox(*this, Parent(owner));
    Place(*spin, design);
    spin->edit()->setText(ToQString(design.text));
    native_->widget = spin;
}

std::u16string TAdvSpinEdit::Text() const {
    return FromQString(static_cast<SpinBox*>(native_->widget.data())->edit()->text());
}

void TAdvSpinEdit::SetText(std::u16string_view text) {
    static_cast<SpinBox*>(native_->widget.data())->edit()->setText(ToQString(text));
}
