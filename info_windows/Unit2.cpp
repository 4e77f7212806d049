#include "Unit2.h"

#include "ui_Unit2.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    FinishLayout();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::ShowFrame(int n)
{
    TImage* shown = n == 1 ? ui->Image1 : ui->Image3;
    TImage* hidden = n == 1 ? ui->Image3 : ui->Image1;
    shown->setVisible(true);
    hidden->setVisible(false);
}

// Close hides the window; for a modal showing that ends ShowModal with mrCancel.
void TAboutBox::SpeedButton1Click() { Close(); }
