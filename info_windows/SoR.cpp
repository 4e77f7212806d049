/*
 * Builds a form from its generated layout, with no handlers.
 */
#include "SoR.h"

#include "ui_SoR.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TForm6>())
{
    ui->setupUi(this);
    FinishLayout();
}

TForm6::~TForm6() = default;

