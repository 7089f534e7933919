#pragma once

#include <GL/glu.h>

namespace tarvelo {

// A GLU quadric with smooth normals for the shapes of one drawing, freed at the end of its
// scope.
class Quadric {
 public:
  Quadric() : q_(gluNewQuadric()) {
    if (q_) gluQuadricNormals(q_, GLU_SMOOTH);
  }
  ~Quadric() {
    if (q_) gluDeleteQuadric(q_);
  }
  Quadric(const Quadric&) = delete;
  Quadric& operator=(const Quadric&) = delete;
  GLUquadric* get() const { return q_; }
  explicit operator bool() const { return q_ != nullptr; }

 private:
  GLUquadric* q_;
};

}  // namespace tarvelo
