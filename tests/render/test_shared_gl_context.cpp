// The shared OpenGL context is reserved before the application object without touching
// OpenGL, created by the first OpenGL user (the probe before the first OpenGL widget),
// and released while the application object still exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLContext>

#include <cstdio>

#include "platform/d3d/Direct3D9.h"
#include "platform/d3d/SharedGLContext.h"

TEST(SharedGLContext, ReservedAtStartCreatedByTheFirstOpenGLUserReleasedBeforeTheApplication) {
    d3d::ReserveSharedGLContext();
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    QOpenGLContext* reserved = QOpenGLContext::globalShareContext();
    ASSERT_NE(reserved, nullptr);
    {
        int argc = 1;
        char name[] = "test_shared_gl_context";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        // the application object kept the reserved context and created nothing
        EXPECT_EQ(QOpenGLContext::globalShareContext(), reserved);
        EXPECT_EQ(reserved->handle(), nullptr);
        const bool gl = d3d::ProbeOpenGL();
        EXPECT_EQ(QOpenGLContext::globalShareContext(), reserved);
        if (gl) {
            EXPECT_TRUE(reserved->isValid());
        } else {
            std::printf("no OpenGL on this display: creation not checked\n");
        }
        d3d::EnsureSharedGLContext();  // once only
        EXPECT_EQ(QOpenGLContext::globalShareContext(), reserved);
        d3d::ReleaseSharedGLContext();
        EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
