/*
 * Sets up the form's generated elements, then finishes the layout; its button handler closes it.
 */
#include "PrakR.h"

#include "ui_PrakR.h"

TForm5* Form5 = nullptr;

TForm5::TForm5(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TForm5>())
{
    ui->setupUi(this);
    FinishLayout();
}

TForm5::~TForm5() = default;

void TForm5::SpeedButton1Click() { Close(); }
