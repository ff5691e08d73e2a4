// Writes a deck of one slide or more with Apache POI's HSLF, as POI writes
// PowerPoint 97-2003 files. Development tool of
// scripts/make_exact_test_data.sh, run by it; not part of the program.
//
//   java -cp POI_JARS:. PoiDeck OUT.ppt [SLIDES]
import java.awt.Rectangle;
import java.io.FileOutputStream;
import org.apache.poi.hslf.usermodel.HSLFSlide;
import org.apache.poi.hslf.usermodel.HSLFSlideShow;
import org.apache.poi.hslf.usermodel.HSLFTextBox;

public class PoiDeck {
    public static void main(String[] args) throws Exception {
        int slides = args.length > 1 ? Integer.parseInt(args[1]) : 1;
        try (HSLFSlideShow show = new HSLFSlideShow();
             FileOutputStream out = new FileOutputStream(args[0])) {
            for (int s = 0; s < slides; ++s) {
                HSLFSlide slide = show.createSlide();
                HSLFTextBox box = slide.createTextBox();
                box.setText("Slide " + (s + 1) + " of " + slides);
                box.setAnchor(new Rectangle(50, 50, 400, 100));
            }
            show.write(out);
        }
    }
}
