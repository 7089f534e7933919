#include "config/configuration.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "config/ini_file.hpp"

namespace tarvelo {

std::string applicationVersionText() {
  return std::string("Tarvelo ") + TARVELO_VERSION;
}

void SetDefaultLights(Configuration& config) {
  config.lightMode = 2;
  config.globalAlpha = 1;
  config.lights[0] = {{0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 8000, 1}};
  config.lights[1] = {
      {0.1f, 0.1f, 0.1f, 1}, {0.3f, 0.3f, 0.3f, 1}, {1, 1, 1, 1}, {-8000, -8000, -8000, 1}};
}

void setLightsFromBoxes(Configuration& config, bool secondLight,
                        const std::array<LightValues, 2>& typed) {
  config.lightMode = secondLight ? 2 : 1;
  for (size_t light = 0; light < 2; ++light) {
    LightValues& to = config.lights[light];
    const LightValues& from = typed[light];
    std::array<float, 4>* const vectors[] = {&to.ambient, &to.diffuse, &to.specular, &to.position};
    const std::array<float, 4>* const sources[] = {&from.ambient, &from.diffuse, &from.specular,
                                                   &from.position};
    for (size_t v = 0; v < 4; ++v) {
      for (size_t i = 0; i < 3; ++i)
        (*vectors[v])[i] = (*sources[v])[i];
      const bool keepsFourth = light == 0 && v == 0;
      if (!keepsFourth) (*vectors[v])[3] = 1;
    }
  }
}

int16_t readSlotCount(const IniFile& file) {
  const int32_t count = roundToInt32(readNumber(file.get("LIB_OUTIL", "Nb_Outil")));
  return static_cast<int16_t>(std::clamp<int32_t>(count, 0, kMaxToolSlots));
}

}  // namespace tarvelo
