#pragma once
// The main window: the skinned window with its destinations, navigation, menus, clock and date.
#include "Controls.h"
#include "TForm.h"

#include <QDate>

#include <memory>

namespace Ui {
class TForm1;
}
struct Destination;
class TForm7;
class TSpeedButton;

enum class TGroup { System, Environment };

class TForm1 : public TForm {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    void NameElements();
    void FormCreate();

    // Non-visual components, in creation order.
    TTimer* Timer1 = nullptr;
    TTimer* Timer2 = nullptr;
    TTimer* Timer3 = nullptr;
    TTimer* Timer4 = nullptr;
    TTimer* Timer5 = nullptr;

    // The search window shows the folder of each file it finds in this window's list, and this
    // window shows the group it lands in and offers the search again when it has run.
    void AttachSearch(TForm7* search);

public slots:
    // Window chrome
    void Image21MouseMove();
    void Image22MouseMove();
    void Image23MouseMove();
    void Image24MouseMove();
    void Image3MouseMove();
    void Image23Click();
    void Image24Click();
    void Image42Click();
    void Image41Click();

    // Destination buttons: clicks
    void SpeedButton19Click();
    void SpeedButton13Click();
    void SpeedButton35Click();
    void SpeedButton16Click();
    void SpeedButton18Click();
    void SpeedButton14Click();
    void SpeedButton11Click();
    void SpeedButton17Click();
    void SpeedButton4Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton15Click();
    void SpeedButton12Click();
    void SpeedButton5Click();
    void SpeedButton9Click();
    // ... and mouse-ups
    void SpeedButton26MouseUp();
    void SpeedButton31MouseUp();
    void SpeedButton35MouseUp();
    void SpeedButton29MouseUp();
    void SpeedButton27MouseUp();
    void SpeedButton30MouseUp();
    void SpeedButton33MouseUp();
    void SpeedButton28MouseUp();
    void SpeedButton4MouseUp();
    void SpeedButton6MouseUp();
    void SpeedButton7MouseUp();
    void SpeedButton15MouseUp();
    void SpeedButton32MouseUp();
    void SpeedButton5MouseUp();
    void SpeedButton9MouseUp();
    void SpeedButton2MouseUp();

    // Popup menu commands
    void N1Click();
    void N4Click();
    void N7Click();
    void N2Click();
    void N5Click();
    void N8Click();
    void N3Click();
    void N6Click();
    void N9Click();
    void N11Click();
    void N13Click();
    void N12Click();
    void N14Click();
    void ProgramFiles1Click();
    void N15Click();

    // Tabs
    void Label1Click();
    void Label2Click();

    // Search buttons
    void SpeedButton1Click();
    void SpeedButton2Click();

    // Picture menus and hover feedback
    void Label3Click();
    void Image7MouseMove();
    void Image8Click();
    void Label4Click();
    void Image10MouseMove();
    void Image12MouseMove();
    void Image14MouseMove();
    void Image11MouseMove();
    void Image13MouseMove();
    void Image15MouseMove();
    void Image11Click();
    void Image13Click();
    void Image15Click();
    void Label5Click();
    void Image17MouseMove();
    void Image19MouseMove();
    void Image18MouseMove();
    void Image20MouseMove();
    void Image18Click();
    void Image20Click();
    void Image1Click();
    void Image2Click();
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void Image40Click();
    void Image45Click();
    void Image46Click();
    void Image47Click();
    void GroupBox1Click();
    void GroupBox2Click();
    void GroupBox3Click();
    void Image1MouseMove();
    void Image2MouseMove();
    void Image40MouseMove();
    void Label1MouseMove();
    void Label2MouseMove();
    void SpeedButton1MouseMove();
    void Image45MouseMove();
    void Label7MouseMove();
    void Image46MouseMove();
    void Image4MouseMove();
    void ShellListView1MouseMove();

    // Title-bar icon
    void Image6Click();

    // Timers
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();
    void Timer5Timer();

protected:
    void changeEvent(QEvent* e) override;

private:
    void CloseAboutMenu();

    // The module routines below work on the window's elements.
    friend void HideDropDowns();
    friend void HideFolderIcons();
    friend void ResetButtonColors();
    friend void ShowDestination(const Destination& d);
    friend void ShowGroup(TGroup g);
    friend void ClearHoverFeedback();

    // The window's elements by their names (ui->Image25, ui->ShellListView1, ...).
    std::unique_ptr<Ui::TForm1> ui;
    QDate m_dateShown; // what the date line says
};

extern TForm1* Form1;

// Module routines of the main window.
void HideDropDowns();
void HideFolderIcons();
void ResetButtonColors();
void ShowDestination(const Destination& d);
void HighlightButton(TSpeedButton* b);
void ShowGroup(TGroup g);
void ClearHoverFeedback();
