/*
 * Binds each reference of a ViewModel to a part of the session, so the view model must not outlive
 * that session.
 */
#include "app/view_model.hpp"

#include "app/session.hpp"

namespace tarvelo {

ViewModel viewModelOf(const Session& session) {
  return {session.setup.config, session.stock,    session.display, session.run.options,
          session.part,         session.magazine, session.compare, session.run.PointCourant};
}

}  // namespace tarvelo
