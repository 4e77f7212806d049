#include "Unit2.h"

#include "ui_Unit2.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    FinishLayout();
}

TAboutBox::~TAboutBox() = default;

// Close hides the window; for a modal showing that ends ShowModal with mrCancel.
void TAboutBox::SpeedButton1Click() { Close(); }
