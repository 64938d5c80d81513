#pragma once

namespace LmLib {

int StartCom();
int EndCom();

}  // namespace LmLib
