/*
 * Builds a form with no behaviour beyond its generated layout and FinishLayout.
 */
#include "UVuhid.h"

#include "ui_UVuhid.h"

TAboutBox2* AboutBox2 = nullptr;

TAboutBox2::TAboutBox2(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TAboutBox2>())
{
    ui->setupUi(this);
    FinishLayout();
}

TAboutBox2::~TAboutBox2() = default;

