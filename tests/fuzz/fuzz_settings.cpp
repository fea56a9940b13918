// Fuzz entry: the same bytes as every settings file the client reads, through each reader.
#include <QFile>
#include <cstdint>

#include "chatlink/relay_client.h"
#include "chatlink/relay_files.h"
#include "chatlink/relay_state.h"
#include "fuzz_folder.h"
#include "hub/account_key.h"
#include "market/auc_windows.h"
#include "market/horn_alert.h"
#include "market/horn_state.h"
#include "ui/platform_services.h"
#include "ui/theme.h"

using namespace dorzan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString& dir = test::fuzz_data_folder();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* name :
         {ACCOUNT_KEY_FILE, RELAY_FILE, RELAY_BANK, THEME_FILE_NAME, HORN_ALERT_FILE, FAVOR_FILE}) {
        QFile f(dir + "/" + QString::fromUtf8(name));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    (void)read_account_key();
    (void)relay_load();
    // The bank under the key its bytes name, when they name one, and under a fixed one.
    (void)relay_bank_load(QStringLiteral("나눔고딕|100|16"));
    (void)relay_bank_load(QString::fromUtf8(bytes.left(40)));
    (void)relay_bank_stamp(QStringLiteral("나눔고딕|100|16"));
    (void)theme_load();
    (void)horn_alert_load();
    (void)favor_load();
    return 0;
}
