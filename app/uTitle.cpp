#include "uTitle.h"

#include "ui_uTitle.h"

TfmTitle* fmTitle = nullptr;

TfmTitle::TfmTitle(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TfmTitle>())
{
    ui->setupUi(this);
    FinishLayout();
    // AutoSize: the client area takes the extent of the elements (the frame picture).
    QSize extent;
    for (const QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        extent = extent.expandedTo(QSize(w->geometry().right() + 1, w->geometry().bottom() + 1));
    if (!extent.isEmpty())
        setClientSize(extent);
}

TfmTitle::~TfmTitle() = default;
