#include "platform/skarv/SkarvCore.h"

namespace NSSkarvImpl {

std::unique_ptr<CBackend> MakeSdlBackend(uint32_t& result)
{
	result = kSkarvUnsupportedApi;
	return nullptr;
}

} // namespace NSSkarvImpl
