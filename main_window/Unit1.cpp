/*
 * Runs the main window: opens a chosen folder in the file list, builds menus and hover effects by
 * showing and hiding pictures, and keeps the clock and date current. Button and popup-menu slots
 * pass a row number to ButtonCommand or MenuCommand, which look it up in Destinations and run
 * ShowDestination inside Guarded; the menu path then also recolours a button and switches the
 * group. The free routines reach the window through Form1, so they may run only while it exists.
 * Timers drive the frames in the about boxes, the clock in the title and the date line.
 */
#include "Unit1.h"

#include "Accessibility.h"
#include "Destinations.h"
#include "Dialogs.h"
#include "LocaleTime.h"
#include "TApplication.h"
#include "TMemo.h"
#include "TShellListView.h"
#include "Ticks.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit7.h"
#include "ui_Unit1.h"

#include <QEvent>

TForm1* Form1 = nullptr;

namespace {

// Image42Click sets the first height and Image41Click the second; they differ by 261.
constexpr int kExpandedOuterHeight = 737;
constexpr int kCollapsedOuterHeight = 476;

// Black is a button at rest, blue the chosen one and red the pointer over SpeedButton1. Silver and
// white are the two states of the tab labels.
const QColor clBlack(0x00, 0x00, 0x00);
const QColor clBlue(0x00, 0x00, 0xFF);
const QColor clRed(0xFF, 0x00, 0x00);
const QColor clWhite(0xFF, 0xFF, 0xFF);
const QColor clSilver(0xC0, 0xC0, 0xC0);

// Finds a child of the window by object name, for names that come from the Destinations table. The
// result is null when no child has both that name and type T, and the callers here dereference it
// at once, so names in the table must match the layout.
template <class T>
T* Element(const char* name)
{
    return Form1->findChild<T*>(QLatin1String(name));
}

// Rows count from 1: Row(1) is Destinations[0] and Row(15) is Destinations[14]. Zero would wrap to
// a huge index in the cast.
const Destination& Row(int number) { return Destinations[static_cast<std::size_t>(number - 1)]; }

// Opens the row and nothing more. The blue highlight of a clicked button comes from its MouseUp
// slot, where it has one.
void ButtonCommand(int row)
{
    Guarded([row] { ShowDestination(Row(row)); });
}

// A menu command can lead to a place whose group is hidden, so it also brings up the group and
// marks the button. Both steps come after ShowDestination: if that throws, the old highlight and
// group stay.
void MenuCommand(int row)
{
    Guarded([row] {
        const Destination& d = Row(row);
        ShowDestination(d);
        HighlightButton(Element<TSpeedButton>(d.Button));
        ShowGroup(d.Group);
    });
}

} // namespace

// ---- module routines

void HideDropDowns()
{
    // Takes in the lit pictures as well as the plain ones, so a menu opened again starts with
    // nothing lit.
    auto* ui = Form1->ui.get();
    for (TImage* w : {ui->Image7, ui->Image8, ui->Image9, ui->Image10, ui->Image11, ui->Image12,
                       ui->Image13, ui->Image14, ui->Image15, ui->Image16, ui->Image17, ui->Image18, ui->Image19, ui->Image20})
        w->hide();
}

// ShowDestination shows one icon after this call. An icon picture missing from the list would stay
// visible together with the next one.
void HideFolderIcons()
{
    auto* ui = Form1->ui.get();
    for (TImage* w : {ui->Image25, ui->Image26, ui->Image27, ui->Image28, ui->Image29, ui->Image30,
                       ui->Image31, ui->Image32, ui->Image33, ui->Image34, ui->Image35, ui->Image36, ui->Image37,
                       ui->Image38, ui->Image39, ui->Image43, ui->Image44})
        w->hide();
}

// HighlightButton relies on this list to undo the previous highlight, so a button that can turn
// blue has to be in it.
void ResetButtonColors()
{
    auto* ui = Form1->ui.get();
    for (TSpeedButton* b : {ui->SpeedButton1, ui->SpeedButton4, ui->SpeedButton5, ui->SpeedButton6, ui->SpeedButton7,
                            ui->SpeedButton9, ui->SpeedButton2, ui->SpeedButton15, ui->SpeedButton26, ui->SpeedButton27,
                            ui->SpeedButton28, ui->SpeedButton29, ui->SpeedButton30, ui->SpeedButton31, ui->SpeedButton32,
                            ui->SpeedButton33, ui->SpeedButton35})
        b->setFontColor(clBlack);
}

void ShowDestination(const Destination& d)
{
    auto* ui = Form1->ui.get();
    ui->ShellListView1->setRoot(d.Root()); // a failure ends the command here
    // The old icon goes only after setRoot has succeeded, so a folder that fails to open leaves
    // icon, path and caption describing the previous one.
    HideFolderIcons();
    Element<TImage>(d.IconImage)->show();
    ui->Edit1->setText(d.PathText());
    ui->Label6->setCaption(QString::fromUtf8(d.IconCaption));
    HideDropDowns();
}

// Blackening the whole list first leaves b as the one blue button among them. It also wipes the
// red that a finished search puts on SpeedButton2.
void HighlightButton(TSpeedButton* b)
{
    ResetButtonColors();
    b->setFontColor(clBlue);
}

void ShowGroup(TGroup g)
{
    auto* ui = Form1->ui.get();
    // Any value other than System takes the second branch, so a third group would need a branch of
    // its own.
    if (g == TGroup::System) {
        ui->Image1->setVisible(true);
        ui->Image2->setVisible(false);
        ui->GroupBox1->setVisible(true);
        ui->GroupBox2->setVisible(false);
    } else {
        ui->Image2->setVisible(true);
        ui->Image1->setVisible(false);
        ui->GroupBox2->setVisible(true);
        ui->GroupBox1->setVisible(false);
    }
}

// Hides the lit pictures but not the plain ones under them, so an open menu stays open when the
// pointer leaves its items. SpeedButton1 is not reset here; other MouseMove slots do that.
void ClearHoverFeedback()
{
    auto* ui = Form1->ui.get();
    for (TImage* w : {ui->Image8, ui->Image11, ui->Image13, ui->Image15, ui->Image18, ui->Image20,
                       ui->Image23, ui->Image24})
        w->hide();
    ui->Label1->setFontColor(clSilver);
    ui->Label2->setFontColor(clSilver);
}

// ---- the window

TForm1::TForm1(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TForm1>())
{
    // Comes before the set-up below because the module routines dereference this pointer; one of
    // them called during set-up would otherwise meet null.
    Form1 = this;
    ui->setupUi(this);
    ui->N10->setSeparator(true);
    ui->Label3->SetPopupMenu(ui->PopupMenu1);
    FinishLayout();
    NameElements();

    // Non-visual components: the timers, in creation order, between the layout's other parts.
    Timer1 = new TTimer(this, 2000, true);
    // Starts disabled so that it runs out of step with Timer1. Timer3 enables it after about 1 s,
    // so Timer1 ticks near 2, 4 and 6 s and Timer2 near 3, 5 and 7 s, and the two frames alternate
    // every second.
    Timer2 = new TTimer(this, 2000, false);
    Timer3 = new TTimer(this, 1000, true);
    Timer4 = new TTimer(this, 1000, true);
    Timer5 = new TTimer(this, 1000, true);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer5->setObjectName(QStringLiteral("Timer5"));
    connect(Timer1, &TTimer::OnTimer, this, &TForm1::Timer1Timer);
    connect(Timer2, &TTimer::OnTimer, this, &TForm1::Timer2Timer);
    connect(Timer3, &TTimer::OnTimer, this, &TForm1::Timer3Timer);
    connect(Timer4, &TTimer::OnTimer, this, &TForm1::Timer4Timer);
    connect(Timer5, &TTimer::OnTimer, this, &TForm1::Timer5Timer);

    // Comes last because the constructor does not return until this wait is over; by then the
    // elements and timers are in place.
    FormCreate();
}

TForm1::~TForm1()
{
    // Clears the pointer only if it still means this window, so destroying an older one does not
    // cut off a newer one.
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::NameElements()
{
    // What a screen reader calls the elements whose meaning is drawn rather than written.
    SetAccessible(ui->Label1, QAccessible::PageTab);
    SetAccessible(ui->Label2, QAccessible::PageTab);
    for (TLabel* menu : {ui->Label3, ui->Label4, ui->Label5})
        SetAccessible(menu, QAccessible::MenuItem);
    // A menu item is two pictures, the plain zone and the lit one that appears on hover. Both get
    // the same role and name, so the item reads the same whichever is showing.
    struct Item {
        TImage* zone;
        TImage* lit;
        const char* name;
    };
    const Item items[] = {{ui->Image7, ui->Image8, "Закрити"},
                          {ui->Image10, ui->Image11, "Плитка"},
                          {ui->Image12, ui->Image13, "Список"},
                          {ui->Image14, ui->Image15, "Таблиця"},
                          {ui->Image17, ui->Image18, "Програму розробив ..."},
                          {ui->Image19, ui->Image20, "Програма призначена ..."}};
    for (const Item& i : items) {
        SetAccessible(i.zone, QAccessible::MenuItem, QString::fromUtf8(i.name));
        SetAccessible(i.lit, QAccessible::MenuItem, QString::fromUtf8(i.name));
    }
    SetAccessible(ui->Image6, QAccessible::PushButton, QStringLiteral("Про Кварлет"));
    SetAccessible(ui->Image42, QAccessible::PushButton, QStringLiteral("Розгорнути вікно"));
    SetAccessible(ui->Image41, QAccessible::PushButton, QStringLiteral("Згорнути вікно"));
    ui->Edit1->setAccessibleName(QStringLiteral("Шлях"));
    ui->GroupBox3->setAccessibleName(QStringLiteral("Значок місця"));
}

void TForm1::FormCreate()
{
    // Keeps the splash up until the tick counter's next whole second.
    platform::WaitForNextWholeSecond();
}

void TForm1::changeEvent(QEvent* e)
{
    // Timer4Timer asks for the format on every tick, so the title follows the new locale within
    // about a second.
    if (e->type() == QEvent::LocaleChange)
        platform::ReloadUserLongTimeFormat();
    // Passed on for every event type, including the one handled above, so the base class misses
    // none.
    TForm::changeEvent(e);
}

// ---- window chrome

void TForm1::Image21MouseMove() { ui->Image23->show(); }
// Hovering the plain picture shows the lit one, and the lit one carries the click. Image23 and
// Image24 hide each other, so a pointer that jumps straight between them leaves a single one lit.
void TForm1::Image22MouseMove() { ui->Image24->show(); }
void TForm1::Image23MouseMove() { ui->Image24->hide(); }
void TForm1::Image24MouseMove() { ui->Image23->hide(); }
// The pointer has left both window buttons, so neither stays lit.
void TForm1::Image3MouseMove()
{
    ui->Image23->hide();
    ui->Image24->hide();
}
void TForm1::Image23Click() { Application->Minimize(); }
void TForm1::Image24Click() { Close(); }

void TForm1::Image42Click()
{
    SetOuterHeight(kExpandedOuterHeight);
    // Centred after the resize, because the centre depends on the new height: 261 pixels more move
    // the top edge up by about 130.
    setPosition(poDesktopCenter);
    ui->Image41->show();
    // Image41 and Image42 swap places, so only the button for the opposite change is on show.
    ui->Image42->hide();
}

void TForm1::Image41Click()
{
    SetOuterHeight(kCollapsedOuterHeight);
    setPosition(poDesktopCenter);
    ui->Image42->show();
    ui->Image41->hide();
}

// ---- destination buttons

void TForm1::SpeedButton19Click() { ButtonCommand(1); }
// The numbers are positions in Destinations, and the popup-menu slots use the same 1 to 15.
// Reordering the table means renumbering both sets.
void TForm1::SpeedButton13Click() { ButtonCommand(2); }
void TForm1::SpeedButton35Click() { ButtonCommand(3); }
void TForm1::SpeedButton16Click() { ButtonCommand(4); }
void TForm1::SpeedButton18Click() { ButtonCommand(5); }
void TForm1::SpeedButton14Click() { ButtonCommand(6); }
void TForm1::SpeedButton11Click() { ButtonCommand(7); }
void TForm1::SpeedButton17Click() { ButtonCommand(8); }
void TForm1::SpeedButton4Click() { ButtonCommand(9); }
void TForm1::SpeedButton6Click() { ButtonCommand(10); }
void TForm1::SpeedButton7Click() { ButtonCommand(11); }
void TForm1::SpeedButton15Click() { ButtonCommand(12); }
void TForm1::SpeedButton12Click() { ButtonCommand(13); }
void TForm1::SpeedButton5Click() { ButtonCommand(14); }
void TForm1::SpeedButton9Click() { ButtonCommand(15); }

// The MouseUp slots colour the button apart from any Click slot and outside Guarded, so the
// highlight does not depend on the folder having opened.
void TForm1::SpeedButton26MouseUp() { HighlightButton(ui->SpeedButton26); }
void TForm1::SpeedButton31MouseUp() { HighlightButton(ui->SpeedButton31); }
void TForm1::SpeedButton35MouseUp() { HighlightButton(ui->SpeedButton35); }
void TForm1::SpeedButton29MouseUp() { HighlightButton(ui->SpeedButton29); }
void TForm1::SpeedButton27MouseUp() { HighlightButton(ui->SpeedButton27); }
void TForm1::SpeedButton30MouseUp() { HighlightButton(ui->SpeedButton30); }
void TForm1::SpeedButton33MouseUp() { HighlightButton(ui->SpeedButton33); }
void TForm1::SpeedButton28MouseUp() { HighlightButton(ui->SpeedButton28); }
void TForm1::SpeedButton4MouseUp() { HighlightButton(ui->SpeedButton4); }
void TForm1::SpeedButton6MouseUp() { HighlightButton(ui->SpeedButton6); }
void TForm1::SpeedButton7MouseUp() { HighlightButton(ui->SpeedButton7); }
void TForm1::SpeedButton15MouseUp() { HighlightButton(ui->SpeedButton15); }
void TForm1::SpeedButton32MouseUp() { HighlightButton(ui->SpeedButton32); }
void TForm1::SpeedButton5MouseUp() { HighlightButton(ui->SpeedButton5); }
void TForm1::SpeedButton9MouseUp() { HighlightButton(ui->SpeedButton9); }
void TForm1::SpeedButton2MouseUp() { HighlightButton(ui->SpeedButton2); }

// ---- popup menu

void TForm1::N1Click() { MenuCommand(1); }
void TForm1::N4Click() { MenuCommand(2); }
void TForm1::N7Click() { MenuCommand(3); }
void TForm1::N2Click() { MenuCommand(4); }
void TForm1::N5Click() { MenuCommand(5); }
void TForm1::N8Click() { MenuCommand(6); }
void TForm1::N3Click() { MenuCommand(7); }
void TForm1::N6Click() { MenuCommand(8); }
void TForm1::N9Click() { MenuCommand(9); }
void TForm1::N11Click() { MenuCommand(10); }
void TForm1::N13Click() { MenuCommand(11); }
void TForm1::N12Click() { MenuCommand(12); }
void TForm1::N14Click() { MenuCommand(13); }
void TForm1::ProgramFiles1Click() { MenuCommand(14); }
void TForm1::N15Click() { MenuCommand(15); }

// ---- tabs

void TForm1::Label1Click()
{
    // Switching tabs changes only the visible group; the file list keeps its folder.
    ShowGroup(TGroup::System);
    HideDropDowns();
}

void TForm1::Label2Click()
{
    ShowGroup(TGroup::Environment);
    HideDropDowns();
}

// ---- search window

void TForm1::AttachSearch(TForm7* search)
{
    search->SetResultList(ui->ShellListView1);
    // Passing this window as context makes Qt drop the connection when the window is destroyed, so
    // the lambda cannot run on a dead object. Call AttachSearch once per search window, since a
    // second call would connect the lambda again.
    connect(search, &TForm7::SearchFinished, this, [this] {
        ShowGroup(TGroup::Environment);
        ui->SpeedButton2->setEnabled(true);
        // The red lasts until the next HighlightButton, which turns the whole list black first.
        ui->SpeedButton2->setFontColor(Qt::red);
    });
}

void TForm1::SpeedButton1Click() { Form7->Show(); }

void TForm1::SpeedButton2Click()
{
    // Unlike SpeedButton1Click, which just shows the search window, this starts afresh: the old
    // results and the list are emptied before the window appears.
    Form7->ClearResults();
    ui->ShellListView1->Clear();
    Form7->Show();
}

// ---- picture menus and hover feedback

void TForm1::Label3Click()
{
    // Closing everything first keeps the picture menus exclusive: opening one removes the other
    // two.
    HideDropDowns();
    ui->Image7->show();
}
void TForm1::Image7MouseMove() { ui->Image8->show(); }
void TForm1::Image8Click() { Close(); }

void TForm1::Label4Click()
{
    // Only the backdrop and the plain items are shown; the lit ones wait for the pointer.
    HideDropDowns();
    ui->Image9->show();
    ui->Image10->show();
    ui->Image12->show();
    ui->Image14->show();
}
void TForm1::Image10MouseMove() { ui->Image11->show(); }
void TForm1::Image12MouseMove() { ui->Image13->show(); }
void TForm1::Image14MouseMove() { ui->Image15->show(); }
void TForm1::Image11MouseMove()
{
    // The lit item puts out its two neighbours. Going from Image10 to Image12 shows Image13, and
    // the next move over Image13 hides Image11.
    ui->Image13->hide();
    ui->Image15->hide();
}
void TForm1::Image13MouseMove()
{
    ui->Image11->hide();
    ui->Image15->hide();
}
void TForm1::Image15MouseMove()
{
    ui->Image11->hide();
    ui->Image13->hide();
}
// Choosing a view leaves the menu open; it closes when the pointer moves over the list or another
// HideDropDowns call comes.
void TForm1::Image11Click() { ui->ShellListView1->setViewStyle(TShellListView::vsIcon); }
void TForm1::Image13Click() { ui->ShellListView1->setViewStyle(TShellListView::vsList); }
void TForm1::Image15Click() { ui->ShellListView1->setViewStyle(TShellListView::vsReport); }

void TForm1::Label5Click()
{
    HideDropDowns();
    ui->Image16->show();
    ui->Image17->show();
    ui->Image19->show();
}
void TForm1::Image17MouseMove() { ui->Image18->show(); }
void TForm1::Image19MouseMove() { ui->Image20->show(); }
void TForm1::Image18MouseMove() { ui->Image20->hide(); }
void TForm1::Image20MouseMove() { ui->Image18->hide(); }

// Closes only the menu opened by Label5Click, lit items included.
void TForm1::CloseAboutMenu()
{
    for (TImage* w : {ui->Image16, ui->Image17, ui->Image18, ui->Image19, ui->Image20})
        w->hide();
}

void TForm1::Image18Click()
{
    // ShowModal returns when the dialog is closed, so the menu stays visible behind it until then.
    AboutBox->ShowModal();
    CloseAboutMenu();
}

void TForm1::Image20Click()
{
    AboutBox1->ShowModal();
    CloseAboutMenu();
}

void TForm1::Image1Click() { HideDropDowns(); }
void TForm1::Image2Click() { HideDropDowns(); }
void TForm1::Image3Click() { HideDropDowns(); }
void TForm1::Image4Click() { HideDropDowns(); }
void TForm1::Image5Click() { HideDropDowns(); }
void TForm1::Image40Click() { HideDropDowns(); }
void TForm1::Image45Click() { HideDropDowns(); }
void TForm1::Image46Click() { HideDropDowns(); }
void TForm1::Image47Click() { HideDropDowns(); }
void TForm1::GroupBox1Click() { HideDropDowns(); }
void TForm1::GroupBox2Click() { HideDropDowns(); }
void TForm1::GroupBox3Click() { HideDropDowns(); }

void TForm1::Image1MouseMove() { ClearHoverFeedback(); }
void TForm1::Image2MouseMove() { ClearHoverFeedback(); }
void TForm1::Image40MouseMove() { ClearHoverFeedback(); }
void TForm1::Label1MouseMove() { ui->Label1->setFontColor(clWhite); }
void TForm1::Label2MouseMove() { ui->Label2->setFontColor(clWhite); }
// Leaving the button is noticed only by its surroundings: the MouseMove slots of Image45, Label7,
// Image46, Image4 and the list set it back to black.
void TForm1::SpeedButton1MouseMove() { ui->SpeedButton1->setFontColor(clRed); }
void TForm1::Image45MouseMove() { ui->SpeedButton1->setFontColor(clBlack); }
void TForm1::Label7MouseMove() { ui->SpeedButton1->setFontColor(clBlack); }
void TForm1::Image46MouseMove() { ui->SpeedButton1->setFontColor(clBlack); }
void TForm1::Image4MouseMove() { ui->SpeedButton1->setFontColor(clBlack); }
void TForm1::ShellListView1MouseMove()
{
    HideDropDowns();
    ui->SpeedButton1->setFontColor(clBlack);
}

// ---- title-bar icon

void TForm1::Image6Click()
{
    ShowPlainMessage(QStringLiteral("Програма \"Кварлет\" розроблена в пятницю 13 червня 2008 року, в с. Гайоплесові "
                                    "(Тихоплин). Приємного користування."));
}

// ---- timers

void TForm1::Timer1Timer()
{
    // Draws the first frame in both dialogs, open or not, so both must exist by the first tick.
    AboutBox->ShowFrame(1);
    AboutBox1->ShowFrame(1);
}

void TForm1::Timer2Timer()
{
    AboutBox->ShowFrame(2);
    AboutBox1->ShowFrame(2);
}

void TForm1::Timer3Timer()
{
    // Works once: it starts Timer2 half a period behind Timer1 and then switches itself off.
    Timer2->SetEnabled(true);
    Timer3->SetEnabled(false);
}

void TForm1::Timer4Timer()
{
    const QTime now = platform::NowLocal().time;
    Application->SetTitle(QStringLiteral("Кварлет   ") + platform::UserLongTimeFormat().Format(now));
}

void TForm1::Timer5Timer()
{
    const QDate today = platform::NowLocal().date;
    // m_dateShown starts as a null QDate, which equals no real date, so the first tick fills the
    // line.
    if (today == m_dateShown) // the line changes once a day; rebuilding it every second is waste
        return;
    m_dateShown = today;
    // Day and month are plain numbers without leading zeros: day 5 of month 3 reads "5 число, 3-го
    // місяця".
    ui->Label7->setCaption(QStringLiteral(" Сьогодні: ") + QString::number(today.day()) + QStringLiteral(" число, ")
                           + QString::number(today.month()) + QStringLiteral("-го місяця, ")
                           + QString::number(today.year()) + QStringLiteral(" року  "));
}
