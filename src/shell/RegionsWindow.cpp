// The window's side of region labeling: the Regions dock, and File, Export
// Regions..., which writes its rows as comma-separated values.
#include "shell/Unit1.h"

#include "fileio/FileNames.h"
#include "shell/RegionsDock.h"

#include <QFileDialog>
#include <QFileInfo>

using namespace pixtarel;

void TForm1::buildRegionsDock()
{
    Regions = new RegionsDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, Regions);
    Regions->hide();
    Regions->watchViews(*Image_Org, *Image_Cur);
    Regions->onChosen = [this](const Region &region) {
        Inspector->pin(QPoint(region.firstX, region.firstY));
        if (const LabeledRegions *regions = document_.regions())
            Image_Cur->setOutline(regionOutline(regions->labels, region));
    };
    // Shown, the dock wants each labeling's rows at once: made with the run,
    // beside its progress, rather than on the window's thread afterwards.
    QObject::connect(Regions, &QDockWidget::visibilityChanged, this,
                     [this](bool visible) { document_.setRegionTablesWanted(visible); });
    QAction *toggle = Regions->toggleViewAction();
    toggle->setObjectName(QStringLiteral("Regions1"));
    View1->addAction(toggle);
}

// The regions follow what the right view shows: a labeling's, or none.
void TForm1::regionsChanged()
{
    Image_Cur->setOutline({});
    const std::span<const Step> steps = document_.steps();
    Regions->showRegions(steps.empty() ? nullptr : steps.back().regions);
}

void TForm1::ExportRegions1Click(TObject *)
{
    if (!document_.regions()) {
        TApplication::MessageBox(QStringLiteral("There are no regions to export: run Binary Image Labeling first."),
                                 QStringLiteral("Export Regions"));
        return;
    }
    QString path;
    if (chooseRegionsFile) {
        path = chooseRegionsFile();
    } else {
        const QFileInfo picture(document_.path());
        const QString offered = picture.absoluteDir().filePath(picture.completeBaseName() + QStringLiteral("-regions.csv"));
        path = pixtarel::chosenName(QFileDialog::getSaveFileName(this, QStringLiteral("Export Regions"), offered,
                                                                 QStringLiteral("Comma-separated values (*.csv);;All files (*)")));
    }
    if (!path.isEmpty())
        document_.exportRegions(path);
}
