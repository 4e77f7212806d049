/*
 * Builds the form from its generated layout; its one handler closes it.
 */
#include "LabR.h"

#include "ui_LabR.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TForm4>())
{
    ui->setupUi(this);
    FinishLayout();
}

TForm4::~TForm4() = default;

void TForm4::SpeedButton1Click() { Close(); }
