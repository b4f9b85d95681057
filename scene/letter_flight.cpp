/*
 * Draws the caption letters in two passes over one list: drawSparks adds a model at each letter's
 * point on its board trace, and drawLetters places the solid glyphs. Both take the path from the
 * letter's index, so a letter's spark and glyph use the same path length. Spaces draw nothing but
 * still take up an index. Both passes need the camera's view as the current modelview matrix.
 */
#include "scene/letter_flight.h"

#include "base/gl.h"
#include "base/gl_scope.h"
#include "timeline/letter_placement.h"

namespace scene {

namespace {

// Warm gold, 255 212 143 of 255.
const GLfloat letterDiffuse[4] = {1.0f, 0.83137256f, 0.56078434f, 1.0f};
const GLfloat letterSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

void drawSparks(const std::vector<timeline::LetterRecord>& list, int32_t timeMs, const models::BoardModel& board, models::Model& spark)
{
    base::EnableGuard texturing(GL_TEXTURE_2D);
    base::EnableGuard blending(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);   // sparks add light
    // With no depth test, sparks show even where the board would hide them.
    base::DisableGuard throughBoard(GL_DEPTH_TEST);

    const int32_t rows = board.tracePaths.rows;
    // Without its texture the board has no scale for the paths.
    if (rows < 1 || board.boardTexture.width <= 0) return;
    for (size_t k = 0; k < list.size(); ++k) {
        const timeline::LetterRecord& letter = list[k];
        const int32_t p = timeline::pathSlot(k, rows);
        base::MatrixGuard matrix;
        const float d = timeline::sparkDistance(letter, timeMs);
        if (letter.character == ' ' || d < 0.0f || !timeline::sparkShown(letter, d, board.pathLength(p))) continue;
        const base::Vec3 at = timeline::sparkTranslation(board.pointAtDistance(p, d), board.boardTexture.width, board.extent);
        glTranslatef(at.x, at.y, at.z);
        glTranslatef(timeline::boardShift.x, timeline::boardShift.y, timeline::boardShift.z);
        spark.draw(false, -1, 0);
    }
}

void drawLetters(const std::vector<timeline::LetterRecord>& list, int32_t timeMs, base::Vec3 model5Pos, const models::BoardModel& board,
                 const timeline::OutlineFont& font)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, letterDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, letterSpecular);

    const int32_t rows = board.tracePaths.rows;
    // The rows test sits in the loop condition, not in an early return, so that glPopAttrib below
    // is always reached.
    for (size_t k = 0; rows >= 1 && k < list.size(); ++k) {
        const timeline::LetterRecord& letter = list[k];
        const int32_t p = timeline::pathSlot(k, rows);
        base::MatrixGuard matrix;
        if (letter.character == ' ' || timeline::letterDistance(letter, timeMs) < 0.0f) continue;
        // Read before this letter's own transforms; the guard undoes those each time round, so
        // every letter gets the same view.
        GLfloat view[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, view);   // the camera's view matrix
        const timeline::LetterPose pose = timeline::placeLetter(letter, timeMs, board.pathLength(p), view, model5Pos);
        if (!pose.shown) continue;
        glTranslatef(pose.translation.x, pose.translation.y, pose.translation.z);
        glMultMatrixf(pose.facing);
        glRotatef(pose.rockDegrees, 1.0f, 0.0f, 0.0f);
        timeline::drawGlyph(font, static_cast<unsigned char>(letter.character));
    }

    glPopAttrib();
    // Leaves lighting off whatever the popped state held, as the later steps expect.
    glDisable(GL_LIGHTING);
}

}  // namespace scene
