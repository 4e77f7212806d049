#include "uBrouser.h"

#include "ui_uBrouser.h"

TfmBrouser* fmBrouser = nullptr;

TfmBrouser::TfmBrouser(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TfmBrouser>())
{
    ui->setupUi(this);
    FinishLayout();
    // clMenuBar: the toolkit has no menu-bar role of its own; menu bars paint with Button.
    setColor(palette().color(QPalette::Button));
}

TfmBrouser::~TfmBrouser() = default;

