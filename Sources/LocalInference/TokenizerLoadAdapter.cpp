/*
 * Passes the folder to the runtime's loader, letting its exceptions through.
 */
#include "LocalInference/TokenizerLoadAdapter.h"

#include <QString>

Tokenizers::PretrainedTokenizer TokenizerLoadAdapter::load(const QString& folder)
{
    return Tokenizers::PretrainedTokenizer::fromFolder(folder);
}
