// The list, sidebar and vault models over the scripted core, one test class
// after the other in one program.
#include <QApplication>

int runItemListModelTests(int argc, char** argv);
int runItemListSortProxyTests(int argc, char** argv);
int runVaultModelTests(int argc, char** argv);
int runSidebarModelTests(int argc, char** argv);
int runMainListModelTests(int argc, char** argv);
int runSelectionActionsTests(int argc, char** argv);
int runSidebarActionsTests(int argc, char** argv);
int runVaultActionsTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    for (auto run : {runItemListModelTests, runItemListSortProxyTests, runVaultModelTests, runSidebarModelTests,
                     runMainListModelTests, runSelectionActionsTests, runSidebarActionsTests, runVaultActionsTests})
        failures += run(argc, argv);
    return failures;
}
