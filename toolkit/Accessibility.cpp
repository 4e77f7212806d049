#include "Accessibility.h"

#include "Controls.h"

#include <QAccessibleWidget>
#include <QVariant>

namespace {

constexpr char kRole[] = "kvAccessibleRole";

// Pictures, labels and speed buttons are painted elements: Qt would present a picture as an
// empty label and a speed button of a group as a check box.
class GraphicElement : public QAccessibleWidget {
public:
    explicit GraphicElement(QWidget* w) : QAccessibleWidget(w, DefaultRole(w)) {}

    QAccessible::Role role() const override
    {
        const QVariant r = widget()->property(kRole);
        return r.isValid() ? QAccessible::Role(r.toInt()) : QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QWidget* w = widget();
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        if (role() == QAccessible::Graphic)
            return QString(); // decoration
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !w->inherits("TImage"))
            return label->text().simplified();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
            return button->text().simplified();
        return w->toolTip();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget()); button && button->isCheckable()) {
            s.checkable = true;
            s.checked = button->isChecked();
        }
        // A label with nothing in it says nothing.
        if (role() == QAccessible::StaticText && text(QAccessible::Name).isEmpty())
            s.invisible = true;
        return s;
    }

private:
    static QAccessible::Role DefaultRole(const QWidget* w)
    {
        if (w->inherits("TSpeedButton"))
            return QAccessible::PushButton;
        if (w->inherits("TImage"))
            return w->toolTip().isEmpty() ? QAccessible::Graphic : QAccessible::PushButton;
        return QAccessible::StaticText;
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    if (className == QLatin1String("TImage") || className == QLatin1String("TLabel")
        || className == QLatin1String("TSpeedButton"))
        return new GraphicElement(w);
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(Factory);
}

void SetAccessible(QWidget* w, QAccessible::Role role, const QString& name)
{
    w->setProperty(kRole, int(role));
    if (!name.isEmpty())
        w->setAccessibleName(name);
}
