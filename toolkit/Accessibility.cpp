/*
 * Answers Qt's accessibility queries for the toolkit's widgets. Once InstallAccessibility has
 * registered Factory, Qt passes it an object and a class name, and Factory either returns a
 * matching element or null, which leaves the choice to Qt. The elements read their widget at each
 * query, so a changed caption, selection or text needs no notice here. SetAccessible reaches them
 * through the widget itself: the role travels as a dynamic property that GraphicElement reads, the
 * name as the widget's accessible name. List rows have no widget, so ListElement makes a ListRow
 * when one is asked for and removes it when it is itself destroyed.
 */
#include "Accessibility.h"

#include "Controls.h"
#include "TForm.h"
#include "TMemo.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QVariant>
#include <QWindow>

namespace {

// Key of the dynamic property that SetAccessible writes and GraphicElement::role reads; both must
// use the same key, and the role is held as an int.
constexpr char kRole[] = "kvAccessibleRole";

// Pictures, labels and speed buttons are painted elements: Qt would present a picture as an
// empty label and a speed button of a group as a check box.
class GraphicElement : public QAccessibleWidget {
public:
    // The default role is worked out once, here, from the class and tool tip of that moment; a
    // role given later by SetAccessible still takes effect, because role() looks for the property
    // each time.
    explicit GraphicElement(QWidget* w) : QAccessibleWidget(w, DefaultRole(w)) {}

    QAccessible::Role role() const override
    {
        const QVariant r = widget()->property(kRole);
        return r.isValid() ? QAccessible::Role(r.toInt()) : QAccessibleWidget::role();
    }

    // The name is the first that applies: the one set on the widget, none for a decoration, a
    // label's caption, a button's caption, and last the tool tip. A picture with only a tool tip
    // is therefore read by that tip.
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QWidget* w = widget();
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        if (role() == QAccessible::Graphic)
            return QString(); // decoration
        // A label's caption is final even when empty: the tool tip is not tried, and state() then
        // reports the label as invisible. Simplifying turns line breaks and runs of blanks into
        // single spaces, so a caption on two lines is read as one phrase.
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !w->inherits("TImage"))
            return label->text().simplified();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
            return button->text().simplified();
        return w->toolTip();
    }

    // Whatever is pressed can be pressed from a screen reader too: the same mouse press and
    // release a click makes, so the element's own handlers run as for a click (the focus stays).
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (Pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction() || !Pressable()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // The handlers run by the events below may delete the element, so it is held by a guarded
        // pointer and tested again after each event before the next one is sent.
        QPointer<QWidget> w = widget();
        if (!w->isEnabled() || !w->isVisible())
            return;
        // The pointer comes over it first (a picture menu lights its item, which takes the
        // click), then the click goes to what is on top there.
        const QPoint local = w->rect().center();
        const QPoint global = w->mapToGlobal(local);
        // A move with no button held, so that handlers see a pointer passing over and not a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
        if (!w)
            return;
        QPointer<QWidget> target = w;
        // Looked up only after the move, since the move's handlers may have shown another element
        // at this point. If nothing enabled is found there, the click stays with the element
        // itself.
        if (QWidget* top = w->window()->childAt(w->window()->mapFromGlobal(global)); top && top->isEnabled())
            target = top;
        // The target may be another widget than the one asked, so the point is converted to its
        // own coordinates. The controls count a click only if the release falls inside them after
        // a left press, hence press and release share this point.
        const QPointF at = QPointF(target->mapFromGlobal(global));
        QMouseEvent press(QEvent::MouseButtonPress, at, QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        if (!target)
            return;
        // The held buttons are those left after the event: the left button for the press, none for
        // the release.
        QMouseEvent release(QEvent::MouseButtonRelease, at, QPointF(global), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() ? QStringList() : QAccessibleWidget::keyBindingsForAction(name);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // A speed button with a group index is checkable. Its role stays push button, so whether
        // it is down is told through these flags.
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
    // Goes by the role in force, not the class: a label given the MenuItem role by SetAccessible
    // gains the press action, while a picture with the Graphic role has none.
    bool Pressable() const
    {
        const QAccessible::Role r = role();
        return r == QAccessible::PushButton || r == QAccessible::PageTab || r == QAccessible::MenuItem || r == QAccessible::CheckBox
            || r == QAccessible::RadioButton;
    }

    static QAccessible::Role DefaultRole(const QWidget* w)
    {
        if (w->inherits("TSpeedButton"))
            return QAccessible::PushButton;
        // A tool tip is taken as the sign that a picture does something; without one it counts as
        // decoration.
        if (w->inherits("TImage"))
            return w->toolTip().isEmpty() ? QAccessible::Graphic : QAccessible::PushButton;
        return QAccessible::StaticText;
    }
};

// A window of the program: a dialog while it is shown modally, else a window.
class FormElement : public QAccessibleWidget {
public:
    explicit FormElement(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
    QAccessible::Role role() const override
    {
        const QWidget* w = widget();
        // Asked anew each time, because one interface serves the window for its lifetime while its
        // modality can change between showings.
        return w->isModal() || w->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
};

// One item of a list view: its row, named by what the row shows.
class ListRow : public QAccessibleInterface {
public:
    // Holds a row number, not a model index: after rows are inserted or removed it describes
    // whatever now stands at that number, and past the last row it becomes invalid.
    ListRow(QListView* view, int row) : m_view(view), m_row(row) {}

    // Index() uses the view and the model unchecked, so the methods that call it must pass this
    // test first.
    bool isValid() const override { return m_view && m_view->model() && m_row < m_view->model()->rowCount(m_view->rootIndex()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return Index().data(Qt::DisplayRole).toString();
        if (t == QAccessible::Description)
            return Index().data(Qt::ToolTipRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The view gives the rectangle in viewport coordinates, while screen readers expect the
        // screen's. With the viewport's corner at (100, 200), a row drawn at (0, 40) is reported
        // at (100, 240).
        const QRect r = m_view->visualRect(Index());
        return r.translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QModelIndex index = Index();
        s.selectable = true;
        s.focusable = true;
        if (m_view->selectionModel()) {
            s.selected = m_view->selectionModel()->isSelected(index);
            s.focused = m_view->hasFocus() && m_view->currentIndex() == index;
        }
        // Rows scrolled out of sight remain children of the list and are only marked off screen.
        if (!m_view->viewport()->rect().intersects(m_view->visualRect(index)))
            s.offscreen = true;
        if (index.flags() & Qt::ItemIsEditable)
            s.editable = true;
        return s;
    }
    int Row() const { return m_row; }

private:
    QModelIndex Index() const { return m_view->model()->index(m_row, m_view->modelColumn(), m_view->rootIndex()); }

    QPointer<QListView> m_view;
    int m_row;
};

// A list view as a list of rows: Qt would present every column of the model as an item of
// its own, though a list shows one.
class ListElement : public QAccessibleWidget {
public:
    explicit ListElement(QListView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~ListElement() override
    {
        // The rows were registered by id and belong to no object, so nothing else here would
        // remove them.
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        const QListView* v = View();
        return v->model() ? v->model()->rowCount(v->rootIndex()) : 0;
    }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto it = m_rows.constFind(index); it != m_rows.cend()) {
            // The id may outlive its interface in Qt's registry; the lookup then gives null, and a
            // new row is made whose id replaces the old one.
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it))
                return known;
        }
        auto* row = new ListRow(View(), index);
        // Registering hands the row to Qt's registry, which owns it from then on; only the id is
        // kept. The same row number thus yields the same interface on each call.
        m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* row = dynamic_cast<const ListRow*>(child);
        return row && row->isValid() ? row->Row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QListView* v = View();
        // The point comes in screen coordinates; over blank space the index is invalid and no
        // child is returned.
        const QModelIndex index = v->indexAt(v->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = View()->currentIndex();
        return current.isValid() ? child(current.row()) : nullptr;
    }

private:
    QListView* View() const { return static_cast<QListView*>(widget()); }
    mutable QHash<int, QAccessible::Id> m_rows;
};

// The text of a memo, for screen readers to read its lines; offsets count UTF-16 units of the
// whole text, lines joined by line feeds.
class MemoElement : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MemoElement(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast matters: with two base classes, the text interface lies at another address than
        // the object's first base, and a void pointer cannot be adjusted later.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Memo()->Text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.editable = true;
        s.selectableText = true;
        return s;
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || selectionCount() == 0)
            return;
        const QString all = Memo()->Text();
        // The anchor lies after the cursor when text was selected backwards: anchor 9 and cursor 4
        // are reported as 4 to 9.
        const int a = Offset(all, Memo()->AnchorPosition()), c = Offset(all, Memo()->CursorPosition());
        *startOffset = qMin(a, c);
        *endOffset = qMax(a, c);
    }
    int selectionCount() const override { return Memo()->AnchorPosition() == Memo()->CursorPosition() ? 0 : 1; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { Memo()->SetCursorPosition(Memo()->CursorPosition()); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        const QString all = Memo()->Text();
        // Both offsets are resolved against one copy of the text. The start is placed first and
        // the end second, so the cursor finishes at the end offset.
        Memo()->SetCursorPosition(PosOf(all, startOffset));
        Memo()->SetCursorPosition(PosOf(all, endOffset), true);
    }
    int cursorPosition() const override { return Offset(Memo()->Text(), Memo()->CursorPosition()); }
    void setCursorPosition(int position) override { Memo()->SetCursorPosition(PosOf(Memo()->Text(), position)); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = Memo()->Text();
        startOffset = qBound(0, startOffset, int(all.size()));
        // A negative end means the end of the text, and the end is never below the start. In a
        // text of 10 units, 3 and -1 give the last 7 units, while 8 and 5 give an empty string.
        endOffset = qBound(startOffset, endOffset < 0 ? int(all.size()) : endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(Memo()->Text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int startIndex, int) override { setCursorPosition(startIndex); }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    TMemo* Memo() const { return static_cast<TMemo*>(widget()); }

    static int Offset(const QString& all, TMemo::Pos pos)
    {
        qsizetype at = 0;
        for (qsizetype line = 0; line < pos.line; ++line) {
            const qsizetype next = all.indexOf(u'\n', at);
            if (next < 0)
                return int(all.size());
            at = next + 1;
        }
        return int(qMin(at + pos.column, all.size()));
    }
    static TMemo::Pos PosOf(const QString& all, int offset)
    {
        offset = qBound(0, offset, int(all.size()));
        const QStringView before = QStringView(all).first(offset);
        const qsizetype line = before.count(u'\n');
        // On the first line no feed is found, and -1 + 1 gives the start 0.
        const qsizetype start = before.lastIndexOf(u'\n') + 1;
        return TMemo::Pos{line, offset - start};
    }
};

// Qt asks with the object's own class name first and then with those of its base classes, so a
// class derived from TForm or QListView is served too, unless something answers for the derived
// name earlier.
QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    if (className == QLatin1String("TImage") || className == QLatin1String("TLabel")
        || className == QLatin1String("TSpeedButton"))
        return new GraphicElement(w);
    if (className == QLatin1String("TForm"))
        return new FormElement(w);
    if (className == QLatin1String("TMemo"))
        return new MemoElement(static_cast<TMemo*>(w));
    if (className == QLatin1String("QListView"))
        return new ListElement(static_cast<QListView*>(w));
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
    // Only GraphicElement reads this property; on a form, memo or list view the role has no
    // effect, though the name below still counts.
    w->setProperty(kRole, int(role));
    // An empty name leaves the one already set in place, so a role can be changed alone.
    if (!name.isEmpty())
        w->setAccessibleName(name);
}
