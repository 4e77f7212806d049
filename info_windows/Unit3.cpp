#include "Unit3.h"

#include "ui_Unit3.h"

TAboutBox1* AboutBox1 = nullptr;

TAboutBox1::TAboutBox1(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TAboutBox1>())
{
    ui->setupUi(this);
    FinishLayout();
}

TAboutBox1::~TAboutBox1() = default;

void TAboutBox1::ShowFrame(int n)
{
    TImage* shown = n == 1 ? ui->Image2 : ui->Image3;
    TImage* hidden = n == 1 ? ui->Image3 : ui->Image2;
    shown->setVisible(true);
    hidden->setVisible(false);
}

// Close hides the window; for a modal showing that ends ShowModal with mrCancel.
void TAboutBox1::SpeedButton1Click() { Close(); }
