// Interim: replaced by the full shell list view.
#include "TShellListView.h"
#include "Exception.h"

struct Dummy {};
TShellListView::TShellListView(QWidget* parent) : QWidget(parent) {}
TShellListView::~TShellListView() = default;
static QString g_root;
QString TShellListView::Root() const { return g_root; }
void TShellListView::setRoot(const QString& root) { g_root = root; }
void TShellListView::Clear() {}
TShellListView::TViewStyle TShellListView::ViewStyle() const { return vsIcon; }
void TShellListView::setViewStyle(TViewStyle) {}
int TShellListView::ItemCount() const { return 0; }
QStringList TShellListView::ItemNames() const { return {}; }
int TShellListView::FillCount() const { return 0; }
