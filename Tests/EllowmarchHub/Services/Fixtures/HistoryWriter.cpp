// Adds history records to the file named by its argument, one after another, and prints the
// number of each record once its write has reached the disk, until it is killed.
#include "EllowmarchHub/Services/HistoryManager.h"
#include "Platform/Testing/InMemoryLogStore.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    InMemoryLogStore log;
    HistoryManager history(QString::fromLocal8Bit(argv[1]));
    for (int record = 1; record <= int(HistoryManager::maximumItemCount); ++record) {
        history.add(QStringLiteral("entry %1 ").arg(record).repeated(40), QStringLiteral("raw"), QStringLiteral("App"),
                    false, 1.5);
        history.waitForPendingWrites();
        std::printf("%d\n", record);
        std::fflush(stdout);
    }
    return 0;
}
