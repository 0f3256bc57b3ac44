import { describe, expect, it } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import { GettingStartedPrompt } from './ProjectDialogs';

const prompt = <GettingStartedPrompt onOpenTutorial={() => {}} onCreateProject={() => {}} onDismiss={() => {}} />;
// Past the wait of a page that draws no frame, after which the focus moves at the latest.
const afterTheFirstFrame = () => new Promise((resolve) => setTimeout(resolve, 700));

describe('the Getting started prompt', () => {
  it('hands the keyboard its first action once it is on the screen, not as it is drawn', async () => {
    render(prompt);
    const tutorial = screen.getByRole('button', { name: 'Open the Tutorial' });
    expect(document.activeElement).not.toBe(tutorial);
    await waitFor(() => expect(document.activeElement).toBe(tutorial));
  });

  it('leaves the focus where the author put it before the first frame', async () => {
    render(
      <>
        <input aria-label="Elsewhere" />
        {prompt}
      </>,
    );
    const elsewhere = screen.getByRole('textbox', { name: 'Elsewhere' });
    elsewhere.focus();
    await afterTheFirstFrame();
    expect(document.activeElement).toBe(elsewhere);
  });
});
