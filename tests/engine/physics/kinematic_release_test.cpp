// A body moved kinematically and then let go, the way a bow looses an arrow: the
// move asked while it was kinematic must not eat the velocity it is given after.
#include "physics_fixture.h"

namespace physics_test {

TEST_F(PhysicsTest, MoveAskedWhileKinematicDoesNotUndoTheLaunchVelocity) {
  Physics2D::SetGravity({0, 0});
  GameObject* arrow = Box("arrow", {0, 0}, {1, 0.05f}, BodyType::Kinematic, 0.2f);
  Run(0.1f);
  Rigidbody2D* rb = Body(arrow);
  rb->MovePosition({0.05f, 0});  // the draw's last pull, due at the next step
  rb->SetBodyType(BodyType::Dynamic);
  rb->SetVelocity({-20, 0});
  Run(0.1f);
  EXPECT_NEAR(rb->velocity().x, -20, 0.01f);
  EXPECT_LT(arrow->position().x, -1.5f);
}

}  // namespace physics_test
